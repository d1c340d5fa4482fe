#include "whois/TCPThread.h"

#include "whois/TextDecoding.h"
#include "whois/TimedSocket.h"
#include "whois/WinsockStatus.h"

#include <QByteArray>

namespace {

constexpr std::size_t BlockSize = 65536;

} // namespace

void TTCPThread::RunTCP()
{
    QByteArray answer;
    int status = 0;

    TimedSocket socket;
    boost::system::error_code error =
        socket.Connect(Params.Host.toStdString(), std::to_string(Params.Port),
                       DeadlineAfter(Params.Limits.ConnectLimitMs));
    if (error) {
        status = WinsockCodeFromError(error);
    } else {
        // However the peer trickles its answer, the exchange ends by this time.
        const auto exchangeEnd = DeadlineAfter(Params.Limits.ExchangeLimitMs);
        const QByteArray line = Params.Query.toUtf8() + "\r\n";
        error = socket.Write(boost::asio::buffer(line.constData(), std::size_t(line.size())), exchangeEnd);
        const qint64 cap = std::max<qint64>(Params.Limits.MaxAnswerBytes, 0);
        QByteArray block(qsizetype(BlockSize), Qt::Uninitialized);
        while (!error) {
            std::size_t received = 0;
            error = socket.ReadSome(boost::asio::buffer(block.data(), BlockSize), received,
                                    WaitDeadline(Params.Timeout, exchangeEnd));
            answer.append(block.constData(), qsizetype(received));
            if (answer.size() > cap) {
                answer.truncate(Utf8SafeCut(answer, cap));
                status = 10055;
                break;
            }
        }
        if (status == 0)
            status = WinsockCodeFromError(error);
    }

    // Decoded only now: a block boundary may fall inside a character.
    Outcome.Text = DecodeWireText(answer);
    Outcome.StatusCode = status;
    Outcome.StatusText = WinsockStatusText(status);
}
