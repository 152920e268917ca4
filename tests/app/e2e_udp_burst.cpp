// Test helper: sends a bounded burst of UDP datagrams at once from a non-blocking socket.
// Usage: e2e_udp_burst ADDRESS COUNT SIZE. Prints how many sends the kernel accepted.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: e2e_udp_burst ADDRESS COUNT SIZE\n");
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    const long size = std::strtol(argv[3], nullptr, 10);
    if (count < 1 || count > 10000 || size < 1 || size > 65000) return 2;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    if (inet_pton(AF_INET, argv[1], &to.sin_addr) != 1) return 2;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return 1;

    std::vector<char> payload(static_cast<size_t>(size), 'x');
    long accepted = 0;
    for (long i = 0; i < count; ++i)
        if (sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to) >= 0)
            ++accepted;
    close(fd);
    std::printf("%ld\n", accepted);
    return 0;
}
