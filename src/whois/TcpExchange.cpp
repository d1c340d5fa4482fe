#include "whois/TCPThread.h"

#include "whois/TextDecoding.h"
#include "whois/TimedSocket.h"
#include "whois/WinsockStatus.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t BlockSize = 65536;
constexpr int NoBufferSpace = 10055;
// Past this an answer is given room for all it may still grow to.
constexpr qsizetype LargeAnswerBytes = 1024 * 1024;

// "[::1]" is how an IPv6 literal is written where a port may follow; the resolver
// wants it bare. Anything else in brackets is left for the resolver to turn down.
std::string ResolverHost(const QString &host)
{
    std::string text = host.toStdString();
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        const std::string inner = text.substr(1, text.size() - 2);
        boost::system::error_code error;
        boost::asio::ip::make_address_v6(inner, error);
        if (!error)
            return inner;
    }
    return text;
}

// Growing a buffer step by step copies it each time, so that for a while it takes its
// size twice over; room reserved once is only paid for as it fills. Where the room
// cannot be had, growing step by step is what is left.
void MakeRoom(QByteArray &answer, qsizetype room)
{
    try {
        answer.reserve(room);
    } catch (const std::bad_alloc &) {
        return;
    }
#ifdef MADV_HUGEPAGE
    // Filling tens of megabytes of fresh memory 4 KiB page by page costs more than
    // receiving them; in 2 MiB pages it costs little. Only a hint: the kernel may
    // decline, and the pages are still only taken as the answer fills them.
    constexpr std::uintptr_t PageSize = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(answer.data()) + PageSize - 1) & ~(PageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(answer.data()) + std::uintptr_t(answer.capacity())) & ~(PageSize - 1);
    if (begin < end)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

} // namespace

void TTCPThread::RunTCP()
{
    QByteArray answer;
    int status = 0;

    TimedSocket socket;
    const auto deadline = Params.Limits.Deadline;
    boost::system::error_code error =
        socket.Connect(ResolverHost(Params.Host), std::to_string(Params.Port),
                       std::min(DeadlineAfter(Params.Limits.ConnectLimitMs), deadline));
    if (error) {
        status = WinsockCodeFromError(error);
    } else {
        // However the peer trickles its answer, the exchange ends by this time.
        const auto exchangeEnd = std::min(DeadlineAfter(Params.Limits.ExchangeLimitMs), deadline);
        const QByteArray line = Params.Query.toUtf8() + "\r\n";
        error = socket.Write(boost::asio::buffer(line.constData(), std::size_t(line.size())), exchangeEnd);
        const qint64 cap = std::max<qint64>(Params.Limits.MaxAnswerBytes, 0);
        try {
            while (!error) {
                // Each block is read straight into the answer's own room.
                const qsizetype had = answer.size();
                if (had >= LargeAnswerBytes && had + qsizetype(BlockSize) > answer.capacity())
                    MakeRoom(answer, cap + qsizetype(BlockSize));
                answer.resize(had + qsizetype(BlockSize));
                std::size_t received = 0;
                try {
                    error = socket.ReadSome(boost::asio::buffer(answer.data() + had, BlockSize), received,
                                            WaitDeadline(Params.Timeout, exchangeEnd));
                } catch (...) {
                    answer.resize(had);
                    throw;
                }
                answer.resize(had + qsizetype(received));
                if (answer.size() > cap) {
                    answer.truncate(Utf8SafeCut(answer, cap));
                    status = NoBufferSpace;
                    break;
                }
            }
        } catch (const std::bad_alloc &) {
            // What arrived so far stays; the rest finds no room.
            status = NoBufferSpace;
        }
        if (status == 0)
            status = WinsockCodeFromError(error);
    }

    Outcome.StatusCode = status;
    Outcome.StatusText = WinsockStatusText(status);
    if (Params.KeepAnswerBytes) {
        Outcome.AnswerBytes = std::move(answer);
        return;
    }
    // Decoded only now: a block boundary may fall inside a character.
    Outcome.Text = DecodeWireText(answer);
}
