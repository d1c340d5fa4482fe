#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The application's general error report: an error that ends a handler is shown in
// a message box, and the program goes on.
void ReportError(const QString &message);
QString ErrorText(std::exception_ptr error);

// Tests replace the message box; an empty function restores it.
void SetErrorReportHandler(std::function<void(const QString &)> handler);

// The program is ending on a signal: nobody may be there to click a message box away,
// so reports go to standard error from now on, and a box still open when the event
// loops end has its text written there too.
void ReportErrorsToStandardError();

// Every handler runs its body through this: Qt does not let exceptions cross its
// signal and event dispatch.
template<typename Body>
void Guarded(Body &&body)
{
    try {
        body();
    } catch (...) {
        ReportError(ErrorText(std::current_exception()));
    }
}

// The last net, for an error that escapes a handler anyway.
class TApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};
