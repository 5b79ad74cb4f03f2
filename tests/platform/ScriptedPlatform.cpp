/*
 * Stands in for the user by recording each platform request and answering it from queues the test
 * fills beforehand, so the test can read back what was asked. Message boxes and fit-offering
 * aspect warnings draw from one shared answer queue, front first. File, font, colour and fit-frame
 * calls each draw from their own queue. An empty queue yields a default instead of failing.
 */
#include "platform/ScriptedPlatform.h"

namespace zavazo {

Answer ScriptedPlatform::showMessage(const MessageBox& box)
{
    m_messages.push_back(box);
    // An Ok-only box returns Ok without consuming a queued answer, so queued answers reach only
    // the boxes that ask a question.
    if (box.buttons == MessageButtons::Ok)
        return Answer::Ok;
    if (m_answers.empty())
        return box.defaultButton;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

FileDialogResult ScriptedPlatform::nextFile(const FileDialogRequest& request)
{
    m_fileRequests.push_back(request);
    // An empty queue yields a default-constructed result.
    if (m_files.empty())
        return {};
    FileDialogResult result = m_files.front();
    m_files.pop_front();
    return result;
}

FileDialogResult ScriptedPlatform::openFile(const FileDialogRequest& request)
{
    // Open and save share one queue and one request log, consumed in call order whichever kind of
    // dialog comes first.
    return nextFile(request);
}

FileDialogResult ScriptedPlatform::saveFile(const FileDialogRequest& request)
{
    return nextFile(request);
}

std::optional<FontChoice> ScriptedPlatform::chooseFont(const FontChoice& initial)
{
    m_fontRequests.push_back(initial);
    if (m_fonts.empty())
        return std::nullopt;
    std::optional<FontChoice> font;
    // Swapping moves the queued choice out, leaving an empty optional for pop_front to discard.
    font.swap(m_fonts.front());
    m_fonts.pop_front();
    return font;
}

std::optional<std::int32_t> ScriptedPlatform::chooseColor(std::int32_t initial)
{
    m_colorRequests.push_back(initial);
    if (m_colors.empty())
        return std::nullopt;
    auto color = m_colors.front();
    m_colors.pop_front();
    return color;
}

void ScriptedPlatform::openWithDesktop(const QString& path)
{
    m_opened.append(path);
}

Answer ScriptedPlatform::showAspectWarning(const QString& message, bool offerFit)
{
    m_aspectWarnings.append(message);
    m_aspectFitOffers.push_back(offerFit);
    // Without a fit offer the warning returns Ok and leaves the shared answer queue untouched for
    // later message boxes.
    if (!offerFit)
        return Answer::Ok;
    if (m_answers.empty())
        return Answer::Fit;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<QRect> ScriptedPlatform::chooseFitFrame(const QImage& picture, const QRect& frame)
{
    m_fitRequests.push_back({ picture.size(), frame });
    if (m_fitFrames.empty())
        return std::nullopt;
    std::optional<QRect> chosen = m_fitFrames.front();
    m_fitFrames.pop_front();
    return chosen;
}

void ScriptedPlatform::showAbout(const AboutBox& about)
{
    m_aboutBoxes.push_back(about);
}

void ScriptedPlatform::setBusyPointer(bool busy)
{
    m_busy = busy;
}

void ScriptedPlatform::processPendingEvents()
{
    ++m_eventCalls;
}

QStringList ScriptedPlatform::messageTexts() const
{
    QStringList texts;
    for (const auto& box : m_messages)
        texts.append(box.text);
    return texts;
}

void ScriptedPlatform::clear()
{
    // Only the records are emptied; queued answers, the busy flag and the event count carry over.
    m_messages.clear();
    m_fileRequests.clear();
    m_opened.clear();
    m_fontRequests.clear();
    m_colorRequests.clear();
    m_aspectWarnings.clear();
    m_aspectFitOffers.clear();
    m_fitRequests.clear();
    m_aboutBoxes.clear();
}

} // namespace zavazo
