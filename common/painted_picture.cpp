// The published off-screen picture and the lock that keeps a half-painted one from being read.
#include "common/painted_picture.h"

std::mutex& picture_mutex() {
    static std::mutex mutex;
    return mutex;
}

PaintedPicture& painted_picture() {
    static PaintedPicture picture;
    return picture;
}
