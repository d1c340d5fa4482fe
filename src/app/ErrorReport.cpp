/*
 * Routes every error message of the application to one place: a test's handler when one is set,
 * else a message box, or standard error once the program is ending on a signal. ErrorText turns a
 * caught exception into its text, and TApplication::notify catches whatever escapes event dispatch
 * and passes it to ReportError.
 */
#include "app/ErrorReport.h"

#include <QMessageBox>

#include <cstdio>

namespace {

std::function<void(const QString &)> &Handler()
{
    // A function-local static, so the handler exists even when reports come before or after other
    // statics are built.
    static std::function<void(const QString &)> handler;
    return handler;
}

bool ToStandardError = false;

void WriteToStandardError(const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QApplication::applicationDisplayName()), qUtf8Printable(message));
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
    // ToStandardError is read again after the box, since it can become true while the box's own
    // event loop runs.
    if (!ToStandardError)
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
    // Also when a signal ended the box's loop before anyone read it.
    if (ToStandardError)
        WriteToStandardError(message);
}

void ReportErrorsToStandardError()
{
    ToStandardError = true;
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
        // The event counts as not handled; the program goes on with the next event.
        return false;
    }
}
