#include "platform/ConsolePlatform.h"

namespace zavazo {

Answer ConsolePlatform::showMessage(const MessageBox& box)
{
    Answer answer = Answer::Ok;
    if (box.buttons == MessageButtons::FitCancel) {
        // Fitting a picture needs the fit window, and there is none here.
        answer = Answer::Cancel;
    } else if (box.buttons != MessageButtons::Ok) {
        // A default that is not one of the box's buttons (Ok on a question) stands for No.
        const bool known = box.defaultButton == Answer::Yes || box.defaultButton == Answer::No
            || (box.defaultButton == Answer::Cancel && box.buttons == MessageButtons::YesNoCancel);
        answer = m_answerYes ? Answer::Yes : known ? box.defaultButton : Answer::No;
    }

    QString text = box.text.trimmed();
    if (box.buttons != MessageButtons::Ok) {
        const QString reply = answer == Answer::Yes ? QStringLiteral("Sí")
            : answer == Answer::No                  ? QStringLiteral("No")
                                                    : QStringLiteral("Cancelar");
        text += QStringLiteral(" → ") + reply;
    }
    std::fprintf(m_stream, "%s\n", text.toUtf8().constData());
    std::fflush(m_stream);
    return answer;
}

Answer ConsolePlatform::showAspectWarning(const QString& message, bool offerFit)
{
    return showMessage({ message, MessageIcon::Exclamation,
        offerFit ? MessageButtons::FitCancel : MessageButtons::Ok, Answer::Cancel });
}

} // namespace zavazo
