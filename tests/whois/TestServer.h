#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A loopback server for exchange tests. It accepts connections one after another and
// runs one scripted session on each; what each connection sent is kept for the test.
class TestServer
{
public:
    class Connection
    {
    public:
        Connection(TestServer &server, int fd, std::size_t index)
            : m_server(server)
            , m_fd(fd)
            , m_index(index)
        {
        }

        // Up to and including the first CR LF: a WHOIS query.
        QByteArray ReadLine() { return ReadUntil([](const QByteArray &in) { return in.indexOf("\r\n") >= 0; }); }

        // A header block and as many body bytes as its Content-Length names.
        QByteArray ReadRequest()
        {
            return ReadUntil([](const QByteArray &in) {
                const qsizetype end = in.indexOf("\r\n\r\n");
                if (end < 0)
                    return false;
                qsizetype length = 0;
                const qsizetype at = in.toLower().indexOf("\r\ncontent-length: ");
                if (at >= 0 && at < end)
                    length = in.mid(at + 18, in.indexOf("\r\n", at + 2) - at - 18).toLongLong();
                return in.size() >= end + 4 + length;
            });
        }

        bool Send(const QByteArray &bytes)
        {
            qsizetype sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::send(m_fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                sent += n;
            }
            return true;
        }

        // Sends the same bytes again and again until the client goes away.
        void SendForever(const QByteArray &bytes, std::chrono::milliseconds pause = {})
        {
            while (!m_server.m_stopping && Send(bytes))
                std::this_thread::sleep_for(pause);
        }

        int ServerPort() const { return m_server.m_port; }

        static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

        // Stays silent until the client closes its side (or a generous bound passes).
        void WaitForClose()
        {
            char sink[4096];
            for (int round = 0; round < 100 && !m_server.m_stopping; ++round) {
                pollfd poller{m_fd, POLLIN, 0};
                if (::poll(&poller, 1, 100) > 0 && ::recv(m_fd, sink, sizeof sink, 0) <= 0)
                    return;
            }
        }

        // The close that follows the session sends RST instead of FIN.
        void ResetOnClose()
        {
            const linger abort{1, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }

    private:
        template <typename Complete>
        QByteArray ReadUntil(Complete complete)
        {
            QByteArray in;
            char buffer[4096];
            while (!complete(in)) {
                pollfd poller{m_fd, POLLIN, 0};
                if (::poll(&poller, 1, 5000) <= 0)
                    break;
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                in.append(buffer, n);
            }
            m_server.Record(m_index, in);
            return in;
        }

        TestServer &m_server;
        int m_fd;
        std::size_t m_index;
    };

    using Session = std::function<void(Connection &)>;

    // A WHOIS server's session: read the query, send the answer, close.
    static Session Answer(const QByteArray &text)
    {
        return [text](Connection &connection) {
            connection.ReadLine();
            connection.Send(text);
        };
    }

    // Listens on 127.0.0.1 at a free port, or on another loopback address (127.0.0.2,
    // ::1) at a given port, so that two servers can share the port a lookup uses.
    explicit TestServer(std::vector<Session> sessions, int backlog = 8, const char *host = "127.0.0.1",
                        int port = 0)
        : m_sessions(std::move(sessions))
        , m_received(m_sessions.size())
    {
        const bool v6 = std::strchr(host, ':') != nullptr;
        m_listener = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        const int reuse = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (v6) {
            auto &address = reinterpret_cast<sockaddr_in6 &>(storage);
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(static_cast<std::uint16_t>(port));
            ::inet_pton(AF_INET6, host, &address.sin6_addr);
            length = sizeof address;
        } else {
            auto &address = reinterpret_cast<sockaddr_in &>(storage);
            address = LoopbackAddress(port);
            ::inet_pton(AF_INET, host, &address.sin_addr);
            length = sizeof address;
        }
        m_listening = ::bind(m_listener, reinterpret_cast<sockaddr *>(&storage), length) == 0
                      && ::listen(m_listener, backlog) == 0;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&storage), &length);
        m_port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 &>(storage).sin6_port
                          : reinterpret_cast<sockaddr_in &>(storage).sin_port);
        m_thread = std::thread([this] { Serve(); });
    }

    ~TestServer()
    {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }

    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    int Port() const { return m_port; }

    // False where the address cannot be had (a machine without IPv6).
    bool Listening() const { return m_listening; }

    QByteArray Received(std::size_t index) const
    {
        const std::lock_guard lock(m_lock);
        return index < m_received.size() ? m_received[index] : QByteArray();
    }

    int Accepted() const { return m_accepted; }

    // A port on which nothing listens.
    static int ClosedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = LoopbackAddress(0);
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    static sockaddr_in LoopbackAddress(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void Record(std::size_t index, const QByteArray &bytes)
    {
        const std::lock_guard lock(m_lock);
        m_received[index] += bytes;
    }

    void Serve()
    {
        for (std::size_t index = 0; index < m_sessions.size() && !m_stopping;) {
            pollfd poller{m_listener, POLLIN, 0};
            if (::poll(&poller, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++m_accepted;
            Connection connection(*this, fd, index);
            m_sessions[index](connection);
            ::close(fd);
            ++index;
        }
    }

    std::vector<Session> m_sessions;
    mutable std::mutex m_lock;
    std::vector<QByteArray> m_received;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    int m_listener = -1;
    int m_port = 0;
    bool m_listening = false;
    std::thread m_thread;
};
