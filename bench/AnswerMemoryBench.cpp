// Peak resident memory of nameprobe-cli for one lookup against a loopback server whose
// answers are 64 MiB, in the shapes that cost the most: the figure to hold against the
// answer's size. Run: build/bench/answer_memory_bench
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// AnswerBytes is 64 × 1024 × 1024 = 67,108,864 bytes. main divides the child's peak, converted
// from KiB to bytes, by it, so a figure of 2.00 means the lookup peaked at twice the answer's
// size.
constexpr std::size_t AnswerBytes = std::size_t(64) * 1024 * 1024;

// One row of the table: how LargeAnswer builds the answer, and whether later connections also get
// it instead of the short reply.
struct TShape
{
    const char *name;
    bool lines;       // ordinary answer lines, or one line without a break
    bool secondLarge; // the "domain " query gets the large answer too
};

// Returns exactly AnswerBytes bytes. Without lines it is a single run of 'x' with no CR LF. With
// lines, whole lines are appended until the size reaches AnswerBytes, which can overshoot by up to
// one line; resize then cuts the tail, so the last line may lack its CR LF.
std::string LargeAnswer(bool lines)
{
    if (!lines)
        return std::string(AnswerBytes, 'x');
    const std::string line = "registrant-field: some value of a typical whois answer line\r\n";
    std::string answer;
    // The extra line.size() covers that overshoot, so the final append needs no reallocation.
    answer.reserve(AnswerBytes + line.size());
    while (answer.size() < AnswerBytes)
        answer += line;
    answer.resize(AnswerBytes);
    return answer;
}

// Answers each connection's query, the first with the large answer, then closes.
class Server
{
public:
    // Only a reference to large is kept, so the string must outlive the Server; in main it is
    // declared first and so is destroyed after. Binding to port 0 lets the kernel choose a free
    // port, which getsockname then reads back.
    Server(const std::string &large, bool secondLarge)
        : m_large(large)
        , m_secondLarge(secondLarge)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The thread starts only after m_listener and m_port are set, since Serve uses the
        // listener at once.
        m_thread = std::thread([this] { Serve(); });
    }
    // Serve checks m_stopping between 50 ms polls, so join returns within about one poll. Closing
    // the listener after the join means the thread never polls a closed descriptor.
    ~Server()
    {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        for (int served = 0; !m_stopping;) {
            pollfd poller{m_listener, POLLIN, 0};
            if (::poll(&poller, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            char c = 0;
            char previous = 0;
            // Reading one byte at a time stops exactly after the first CR LF, or when the peer
            // stops sending.
            while (::recv(fd, &c, 1, 0) == 1 && !(previous == '\r' && c == '\n'))
                previous = c;
            // The count counts connections, not queries. Without secondLarge, the first connection
            // gets the large answer and the second gets "No match.\r\n"; with it, both get the
            // large answer.
            const std::string &answer = served++ == 0 || m_secondLarge ? m_large : m_short;
            for (std::size_t sent = 0; sent < answer.size();) {
                // MSG_NOSIGNAL makes a client that closes mid-answer fail the send instead of
                // raising SIGPIPE in the benchmark process.
                const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
            ::close(fd);
        }
    }

    const std::string &m_large;
    const std::string m_short = "No match.\r\n";
    bool m_secondLarge;
    // Written by the destructor on the main thread while Serve reads it on its own thread.
    std::atomic<bool> m_stopping{false};
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The child's peak resident set in KiB, or -1.
long PeakOfLookup(int port)
{
    // The child sends its stdout to /dev/null, so printing the answer costs no terminal output,
    // then runs nameprobe-cli against this port. wait4 fills rusage for that child alone; on Linux
    // ru_maxrss is in KiB. The result is -1 if fork fails, the wait fails, or the child ends by a
    // signal.
    const pid_t child = ::fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDOUT_FILENO);
        const std::string portText = std::to_string(port);
        ::execl(NAMEPROBE_CLI, "nameprobe-cli", "-h", "127.0.0.1", "-p", portText.c_str(), "x.example",
                static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return -1;
    return usage.ru_maxrss;
}

} // namespace

int main()
{
    const TShape shapes[] = {
        {"lines, both queries 64 MiB", true, true},
        {"lines, second query short", true, false},
        {"one line, both queries 64 MiB", false, true},
    };
    std::printf("%-32s %12s %10s\n", "answers", "peak RSS", "x answer");
    for (const TShape &shape : shapes) {
        // Each row builds its own answer and server. Both are destroyed at the end of the
        // iteration, before the next row's 64 MiB is built.
        const std::string large = LargeAnswer(shape.lines);
        const Server server(large, shape.secondLarge);
        // PeakOfLookup blocks until the child exits, so the server stays up for every connection
        // the lookup makes.
        const long peakKiB = PeakOfLookup(server.Port());
        // Example: a peak of 131,072 KiB prints as 128.0 MiB and 131072 × 1024 / 67108864 = 2.00.
        std::printf("%-32s %8.1f MiB %10.2f\n", shape.name, double(peakKiB) / 1024,
                    double(peakKiB) * 1024 / double(AnswerBytes));
    }
    return 0;
}
