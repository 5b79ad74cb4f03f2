#pragma once

#include "platform/Platform.h"

#include <deque>
#include <vector>

namespace zavazo {

// A Platform without a screen: it records every message and dialog request and answers
// from queues filled beforehand. An empty queue gives the box's default button, a
// cancelled dialog, no font or colour choice, and a cancelled fit window. The aspect warning
// takes its answer from the message answers ("Ajustar" when none is queued, as Enter would). The
// tests' stand-in for the user.
class ScriptedPlatform : public Platform {
public:
    Answer showMessage(const MessageBox& box) override;
    FileDialogResult openFile(const FileDialogRequest& request) override;
    FileDialogResult saveFile(const FileDialogRequest& request) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    std::optional<std::int32_t> chooseColor(std::int32_t initial) override;
    void openWithDesktop(const QString& path) override;
    Answer showAspectWarning(const QString& message, bool offerFit) override;
    std::optional<QRect> chooseFitFrame(const QImage& picture, const QRect& frame) override;
    void showAbout(const AboutBox& about) override;
    void setBusyPointer(bool busy) override;
    void processPendingEvents() override;

    void queueAnswer(Answer answer) { m_answers.push_back(answer); }
    void queueFile(const FileDialogResult& result) { m_files.push_back(result); }
    void queueFont(const std::optional<FontChoice>& font) { m_fonts.push_back(font); }
    void queueColor(const std::optional<std::int32_t>& color) { m_colors.push_back(color); }
    // The fit window's answers: where the user leaves the frame, or nothing for "Cancelar".
    void queueFitFrame(const std::optional<QRect>& frame) { m_fitFrames.push_back(frame); }

    const std::vector<MessageBox>& messages() const { return m_messages; }
    QStringList messageTexts() const;
    const std::vector<FileDialogRequest>& fileRequests() const { return m_fileRequests; }
    const QStringList& openedPaths() const { return m_opened; }
    const std::vector<FontChoice>& fontRequests() const { return m_fontRequests; }
    const std::vector<std::int32_t>& colorRequests() const { return m_colorRequests; }
    const QStringList& aspectWarnings() const { return m_aspectWarnings; }
    // One entry per aspect warning: whether it offered "Ajustar".
    const std::vector<bool>& aspectFitOffers() const { return m_aspectFitOffers; }
    // What the fit window was shown: the picture's size and the frame it started with.
    struct FitRequest {
        QSize picture;
        QRect frame;
    };
    const std::vector<FitRequest>& fitRequests() const { return m_fitRequests; }
    const std::vector<AboutBox>& aboutBoxes() const { return m_aboutBoxes; }
    bool busy() const { return m_busy; }
    int pendingEventCalls() const { return m_eventCalls; }
    void clear();

private:
    FileDialogResult nextFile(const FileDialogRequest& request);

    std::deque<Answer> m_answers;
    std::deque<FileDialogResult> m_files;
    std::deque<std::optional<FontChoice>> m_fonts;
    std::deque<std::optional<std::int32_t>> m_colors;
    std::vector<MessageBox> m_messages;
    std::vector<FileDialogRequest> m_fileRequests;
    QStringList m_opened;
    std::vector<FontChoice> m_fontRequests;
    std::vector<std::int32_t> m_colorRequests;
    QStringList m_aspectWarnings;
    std::vector<bool> m_aspectFitOffers;
    std::deque<std::optional<QRect>> m_fitFrames;
    std::vector<FitRequest> m_fitRequests;
    std::vector<AboutBox> m_aboutBoxes;
    bool m_busy = false;
    int m_eventCalls = 0;
};

} // namespace zavazo
