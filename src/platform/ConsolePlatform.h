#pragma once

#include "platform/Platform.h"

#include <cstdio>

namespace zavazo {

// The Platform of the headless commands: nobody is there to click, so every message goes
// to standard error and every question takes a fixed answer (the box's default button
// unless told otherwise). Dialogs are cancelled.
class ConsolePlatform : public Platform {
public:
    explicit ConsolePlatform(std::FILE* stream = stderr)
        : m_stream(stream)
    {
    }

    // Answer every Yes/No(/Cancel) question with Yes instead of the default button.
    void setAnswerYes(bool yes) { m_answerYes = yes; }

    Answer showMessage(const MessageBox& box) override;
    FileDialogResult openFile(const FileDialogRequest&) override { return {}; }
    FileDialogResult saveFile(const FileDialogRequest&) override { return {}; }
    std::optional<FontChoice> chooseFont(const FontChoice&) override { return std::nullopt; }
    std::optional<std::int32_t> chooseColor(std::int32_t) override { return std::nullopt; }
    void openWithDesktop(const QString&) override { }
    Answer showAspectWarning(const QString& message, bool offerFit) override;
    std::optional<QRect> chooseFitFrame(const QImage&, const QRect&) override
    {
        return std::nullopt;
    }
    void showAbout(const AboutBox&) override { }
    void setBusyPointer(bool) override { }
    void processPendingEvents() override { }

private:
    std::FILE* m_stream;
    bool m_answerYes = false;
};

} // namespace zavazo
