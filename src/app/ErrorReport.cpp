#include "app/ErrorReport.h"

#include <QMessageBox>

namespace {

std::function<void(const QString &)> &Handler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

} // namespace

QString ErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ReportError(const QString &message)
{
    if (Handler()) {
        Handler()(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
}

void SetErrorReportHandler(std::function<void(const QString &)> handler)
{
    Handler() = std::move(handler);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportError(ErrorText(std::current_exception()));
        return false;
    }
}
