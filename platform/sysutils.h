#pragma once
// Error classes of the platform layer. Every error a handler raises derives
// from tv::Exception, so the application's exception handler can report the
// class name and the message the user is shown.
#include <QString>
#include <stdexcept>

namespace tv {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    Exception(QString message, QString fileName) : Exception(std::move(message)) { fileName_ = std::move(fileName); }
    const QString& message() const noexcept { return message_; }
    // The full path of the file (or folder) the error concerns, when there is
    // one: the report names it, so the user knows what to look at. Code that
    // knows the file while an error passes may fill it in and throw on.
    const QString& fileName() const noexcept { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }
    const char* what() const noexcept override { return utf8_.constData(); }
    virtual const char* className() const noexcept { return "Exception"; }

private:
    QString message_;
    QByteArray utf8_;
    QString fileName_;
};

#define TV_EXCEPTION_CLASS(Name, Base)                                    \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* className() const noexcept override { return #Name; } \
    };

// Out of a system resource, such as a timer.
TV_EXCEPTION_CLASS(EOutOfResources, Exception)
// A stored form description that can't be read or doesn't fit its class.
TV_EXCEPTION_CLASS(EReadError, Exception)
TV_EXCEPTION_CLASS(EClassNotFound, EReadError)
// A hosted control that can't be created or refuses a call.
TV_EXCEPTION_CLASS(EOleError, Exception)
TV_EXCEPTION_CLASS(EOleSysError, EOleError)
TV_EXCEPTION_CLASS(EOleException, EOleError)
// The media player's errors.
TV_EXCEPTION_CLASS(EMCIDeviceError, Exception)
// A call made in the wrong state (e.g. a form created twice).
TV_EXCEPTION_CLASS(EInvalidOperation, Exception)

}  // namespace tv
