#pragma once
// Records what reaches the application's exception handler instead of
// showing it.
#include "platform/application.h"

#include <QStringList>

namespace testing_support {

struct ErrorRecorder {
    QStringList messages;  // each error's message
    QStringList classes;   // its class name
    QStringList files;     // the file it names, if any

    void install()
    {
        tv::Application->setOnException([this](tv::TObject*, const std::exception& e) {
            auto* ex = dynamic_cast<const tv::Exception*>(&e);
            messages << (ex ? ex->message() : QString::fromUtf8(e.what()));
            classes << QString::fromLatin1(ex ? ex->className() : "std::exception");
            files << (ex ? ex->fileName() : QString());
        });
    }
    void clear()
    {
        messages.clear();
        classes.clear();
        files.clear();
    }
};

}  // namespace testing_support
