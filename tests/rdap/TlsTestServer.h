/*
 * Runs a scripted HTTPS server on a background thread for client tests. The constructor loads the
 * identity into an SSL_CTX, binds to a loopback port chosen by the kernel and starts Serve. Serve
 * accepts connections in order, one per Session, wraps each in a Connection for its script and
 * then closes it. Received and ServerName read what Serve recorded under m_lock, while the
 * counters and the stop flag are atomics. The destructor sets the flag and joins the thread before
 * freeing the listener and context that Serve uses.
 */
#pragma once

#include "TestPki.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// An HTTPS server on 127.0.0.1 for exchange tests. It accepts connections one after
// another, completes the TLS handshake with its identity and runs one scripted session
// on each; what each connection sent, and the name it asked for (SNI), is kept.
class TlsTestServer
{
public:
    // Wraps one accepted TLS session for a Session script. It does not own the SSL object, which
    // Serve frees after the script returns.
    class Connection
    {
    public:
        Connection(TlsTestServer &server, SSL *tls, std::size_t index)
            : m_server(server)
            , m_tls(tls)
            , m_index(index)
        {
        }

        // A request's header block.
        QByteArray ReadRequest()
        {
            // Reads until the blank line that ends the headers. Body bytes that arrive in the same
            // reads are kept as well, since reads are not split at that boundary. On close, error
            // or timeout it returns and records whatever it has, possibly nothing.
            QByteArray in;
            char buffer[4096];
            while (!in.contains("\r\n\r\n")) {
                const int n = SSL_read(m_tls, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                in.append(buffer, n);
            }
            m_server.Record(m_index, in);
            return in;
        }

        bool Send(const QByteArray &bytes)
        {
            for (qsizetype sent = 0; sent < bytes.size();) {
                // SSL_write takes an int length, so each call is capped at 1 << 20 bytes and
                // partial writes advance the offset. False means the peer closed or the 5 s send
                // timeout passed.
                const int n = SSL_write(m_tls, bytes.constData() + sent, int(std::min<qsizetype>(bytes.size() - sent, 1 << 20)));
                if (n <= 0)
                    return false;
                sent += n;
            }
            return true;
        }

        // Stays silent until the client hangs up (or the socket's 5 s bound passes).
        void WaitForClose()
        {
            char sink[4096];
            // The bytes read are discarded. The loop ends on close, error or the receive timeout.
            while (SSL_read(m_tls, sink, sizeof sink) > 0) {
            }
        }

        // The session ends without a TLS close_notify, as many servers end theirs.
        void CloseWithoutNotify() { m_notify = false; }
        // Serve reads this after the script returns to decide whether to call SSL_shutdown.
        bool Notify() const { return m_notify; }

        int ServerPort() const { return m_server.m_port; }
        // Lets a script that waits or loops see that the destructor has started.
        bool Stopping() const { return m_server.m_stopping; }

    private:
        TlsTestServer &m_server;
        SSL *m_tls;
        std::size_t m_index;
        bool m_notify = true;
    };

    using Session = std::function<void(Connection &)>;

    // Reads the request and sends `response` with PORT replaced by the server's port.
    static Session Respond(const QByteArray &response)
    {
        return [response](Connection &connection) {
            connection.ReadRequest();
            connection.Send(QByteArray(response).replace("PORT", QByteArray::number(connection.ServerPort())));
        };
    }

    // Member order matters here: m_sessions is declared first, so it is already filled when its
    // size is used. Both record vectors are sized up front, so Serve writes by index and never
    // resizes them while a reader holds the lock.
    TlsTestServer(const TestPki::Identity &identity, std::vector<Session> sessions)
        : m_sessions(std::move(sessions))
        , m_received(m_sessions.size())
        , m_serverNames(m_sessions.size())
    {
        // A client that hangs up mid-answer must not end the test run.
        ::signal(SIGPIPE, SIG_IGN);
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, identity.Certificate.get());
        SSL_CTX_use_PrivateKey(m_context, identity.Key.get());

        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0 from value-initialisation, so the kernel picks a free one, which
        // getsockname reads back.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The thread starts last, after the context and m_port are set, because Serve and the
        // sessions read them.
        m_thread = std::thread([this] { Serve(); });
    }

    ~TlsTestServer()
    {
        // Serve checks the flag between connections and after each 50 ms poll, so join waits for
        // the current session to finish. A session blocked on I/O holds it up until its socket
        // timeouts expire.
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }

    TlsTestServer(const TlsTestServer &) = delete;
    TlsTestServer &operator=(const TlsTestServer &) = delete;

    int Port() const { return m_port; }
    // Counts TCP connections, including those whose handshake then failed, so it differs from
    // Handshakes when a client rejected the certificate.
    int Accepted() const { return m_accepted; }
    // Connections whose TLS handshake completed.
    int Handshakes() const { return m_handshakes; }

    QByteArray Received(std::size_t index) const
    {
        const std::lock_guard lock(m_lock);
        // An out-of-range index gives an empty array.
        return index < m_received.size() ? m_received[index] : QByteArray();
    }

    QByteArray ServerName(std::size_t index) const
    {
        const std::lock_guard lock(m_lock);
        // Empty when that client sent no SNI or no connection reached that index.
        return index < m_serverNames.size() ? m_serverNames[index] : QByteArray();
    }

private:
    void Record(std::size_t index, const QByteArray &bytes)
    {
        const std::lock_guard lock(m_lock);
        // Appends, so several ReadRequest calls on one connection gather every request it sent.
        m_received[index] += bytes;
    }

    void Serve()
    {
        // index advances only after accept succeeds, so a poll timeout or a failed accept keeps
        // the same session waiting. The loop ends after the last session or once stopping is set.
        for (std::size_t index = 0; index < m_sessions.size() && !m_stopping;) {
            pollfd poller{m_listener, POLLIN, 0};
            // The 50 ms timeout is what lets the loop see m_stopping when no client connects.
            if (::poll(&poller, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++m_accepted;
            // Bounds every blocking read and write of the session.
            const timeval limit{5, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            SSL *tls = SSL_new(m_context);
            SSL_set_fd(tls, fd);
            // A failed handshake still uses up this session: its script never runs, and the next
            // connection gets the next session.
            if (SSL_accept(tls) == 1) {
                ++m_handshakes;
                if (const char *name = SSL_get_servername(tls, TLSEXT_NAMETYPE_host_name)) {
                    const std::lock_guard lock(m_lock);
                    m_serverNames[index] = name;
                }
                Connection connection(*this, tls, index);
                m_sessions[index](connection);
                // close_notify is sent unless the script asked for an abrupt end. The descriptor
                // is closed in both cases.
                if (connection.Notify())
                    SSL_shutdown(tls);
            }
            SSL_free(tls);
            ::close(fd);
            ++index;
        }
    }

    std::vector<Session> m_sessions;
    // Guards m_received and m_serverNames, which Serve writes and the test thread reads.
    mutable std::mutex m_lock;
    std::vector<QByteArray> m_received;
    std::vector<QByteArray> m_serverNames;
    // Set by the destructor and read by Serve and, through Stopping, by the sessions.
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_handshakes{0};
    SSL_CTX *m_context = nullptr;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};
