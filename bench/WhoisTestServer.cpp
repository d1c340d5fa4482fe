// A WHOIS server on loopback for the benchmarks: it reads each query line and then
// answers with a file, stays silent, or closes at once. It runs until SIGTERM or SIGINT.
//
//   whois_test_server --port-file FILE (--answer FILE | --silent | --close)
//                     [--address 127.0.0.1] [--port 0] [--queries FILE]
//
// --port-file gets the port once the server listens; --queries gets every query line,
// so a benchmark can tell how many queries a client sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace {

enum class Mode { Answer, Silent, Close };

struct Options
{
    Mode mode = Mode::Answer;
    std::string answerFile;
    std::string address = "127.0.0.1";
    int port = 0;
    std::string portFile;
    std::string queriesFile;
};

std::atomic<bool> Stopping{false};
std::string Answer;
std::mutex QueriesLock;
std::FILE *Queries = nullptr;

[[noreturn]] void Fail(const std::string &message)
{
    std::fprintf(stderr, "whois_test_server: %s\n", message.c_str());
    std::exit(2);
}

Options Parse(int argc, char *argv[])
{
    Options options;
    bool modeGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(arg + " wants a value");
            return argv[++i];
        };
        if (arg == "--answer") {
            options.mode = Mode::Answer;
            options.answerFile = value();
            modeGiven = true;
        } else if (arg == "--silent" || arg == "--close") {
            options.mode = arg == "--silent" ? Mode::Silent : Mode::Close;
            modeGiven = true;
        } else if (arg == "--address") {
            options.address = value();
        } else if (arg == "--port") {
            options.port = std::atoi(value().c_str());
        } else if (arg == "--port-file") {
            options.portFile = value();
        } else if (arg == "--queries") {
            options.queriesFile = value();
        } else {
            Fail("unknown option " + arg);
        }
    }
    if (!modeGiven)
        Fail("say --answer FILE, --silent or --close");
    return options;
}

// Up to CR LF, or what came before the peer stopped sending.
std::string ReadQuery(int fd)
{
    std::string line;
    char buffer[512];
    while (line.size() < 4096 && line.find("\r\n") == std::string::npos) {
        pollfd poller{fd, POLLIN, 0};
        if (::poll(&poller, 1, 10000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        line.append(buffer, std::size_t(n));
    }
    return line.substr(0, line.find("\r\n"));
}

void Note(const std::string &query)
{
    if (!Queries)
        return;
    const std::lock_guard lock(QueriesLock);
    std::fprintf(Queries, "%s\n", query.c_str());
    std::fflush(Queries);
}

void Serve(int fd, Mode mode)
{
    Note(ReadQuery(fd));
    if (mode == Mode::Answer) {
        for (std::size_t sent = 0; sent < Answer.size();) {
            const ssize_t n = ::send(fd, Answer.data() + sent, Answer.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
    } else if (mode == Mode::Silent) {
        // Until the client gives up; a minute at most.
        pollfd poller{fd, POLLIN, 0};
        char byte = 0;
        while (::poll(&poller, 1, 60000) > 0 && ::recv(fd, &byte, 1, 0) > 0) {
        }
    }
    ::close(fd);
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = Parse(argc, argv);
    if (options.mode == Mode::Answer) {
        std::ifstream in(options.answerFile, std::ios::binary);
        if (!in)
            Fail("cannot read " + options.answerFile);
        Answer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!options.queriesFile.empty() && !(Queries = std::fopen(options.queriesFile.c_str(), "a")))
        Fail("cannot write " + options.queriesFile);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(options.port));
    if (::inet_pton(AF_INET, options.address.c_str(), &address.sin_addr) != 1)
        Fail("not an IPv4 address: " + options.address);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener, 64) != 0)
        Fail(std::string("cannot listen: ") + std::strerror(errno));
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    if (!options.portFile.empty()) {
        // Written whole under another name, so a reader never sees half a number.
        const std::string partial = options.portFile + ".partial";
        std::ofstream(partial) << ntohs(address.sin_port) << '\n';
        std::rename(partial.c_str(), options.portFile.c_str());
    }

    struct sigaction stop{};
    stop.sa_handler = [](int) { Stopping = true; };
    ::sigaction(SIGTERM, &stop, nullptr);
    ::sigaction(SIGINT, &stop, nullptr);
    while (!Stopping) {
        pollfd poller{listener, POLLIN, 0};
        if (::poll(&poller, 1, 200) <= 0)
            continue;
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Answers are served at once, on this thread: a thread started per connection
        // waits for a processor on a busy machine and would time the scheduler. Only
        // a silent connection, which is held open, gets a thread of its own.
        if (options.mode == Mode::Silent)
            std::thread(Serve, fd, options.mode).detach();
        else
            Serve(fd, options.mode);
    }
    ::close(listener);
    return 0;
}
