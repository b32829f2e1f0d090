// The askpass program of Tornquil's SSH tunnels. ssh runs it with its
// question as the only argument; it passes the question to the program over
// the local socket in $TORNQUIL_ASKPASS_SOCKET and prints the answer. Exit
// status 1 when the program gave none (the user cancelled).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* path = std::getenv("TORNQUIL_ASKPASS_SOCKET");
    if (!path || argc < 2)
        return 1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return 1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof(address.sun_path))
        return 1;
    std::strcpy(address.sun_path, path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        return 1;
    const std::string question = argv[1];
    size_t sent = 0;
    while (sent < question.size()) {
        const ssize_t n = ::write(fd, question.data() + sent, question.size() - sent);
        if (n <= 0)
            return 1;
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[512];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    ::close(fd);
    // "1" and the answer, or "0": no answer.
    if (answer.empty() || answer[0] != '1')
        return 1;
    std::fwrite(answer.data() + 1, 1, answer.size() - 1, stdout);
    std::fputc('\n', stdout);
    return 0;
}
