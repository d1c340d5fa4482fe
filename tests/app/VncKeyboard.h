#pragma once

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

// Types into a program that runs on Qt's VNC platform ("vnc:port=N"), as a user at a
// VNC viewer would: the one way to reach a window of another process headless.
class VncKeyboard
{
public:
    // Keysyms of the keys the tests press besides printable ASCII.
    static constexpr std::uint32_t Return = 0xff0d;
    static constexpr std::uint32_t F4 = 0xffc1;
    static constexpr std::uint32_t AltLeft = 0xffe9;

    ~VncKeyboard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Connects (the server may still be starting) and does the RFB 3.3 handshake
    // without security. False when the server did not answer in time.
    bool Connect(int port, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                break;
            ::close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (m_fd < 0 || Read(12).size() != 12 || !Send("RFB 003.003\n"))
            return false;
        const QByteArray security = Read(4);
        if (security != QByteArray("\0\0\0\1", 4) || !Send(QByteArray(1, '\1')))
            return false;
        const QByteArray init = Read(24);
        if (init.size() != 24)
            return false;
        const std::uint32_t nameLength = std::uint32_t(std::uint8_t(init[20])) << 24 | std::uint32_t(std::uint8_t(init[21])) << 16
                                         | std::uint32_t(std::uint8_t(init[22])) << 8 | std::uint8_t(init[23]);
        return Read(qsizetype(nameLength)).size() == qsizetype(nameLength);
    }

    bool Key(std::uint32_t keysym, bool down)
    {
        QByteArray event(8, '\0');
        event[0] = 4;
        event[1] = down ? 1 : 0;
        for (int i = 0; i < 4; ++i)
            event[4 + i] = char((keysym >> (24 - 8 * i)) & 0xff);
        return Send(event);
    }

    bool Press(std::uint32_t keysym) { return Key(keysym, true) && Key(keysym, false); }

    bool Type(const QString &text)
    {
        for (const QChar c : text)
            if (!Press(c.unicode()))
                return false;
        return true;
    }

private:
    bool Send(const QByteArray &bytes)
    {
        return ::send(m_fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    QByteArray Read(qsizetype size)
    {
        QByteArray in;
        char buffer[256];
        while (in.size() < size) {
            pollfd poller{m_fd, POLLIN, 0};
            if (::poll(&poller, 1, 10000) <= 0)
                break;
            const ssize_t n = ::recv(m_fd, buffer, std::size_t(std::min<qsizetype>(size - in.size(), sizeof buffer)), 0);
            if (n <= 0)
                break;
            in.append(buffer, n);
        }
        return in;
    }

    int m_fd = -1;
};
