#pragma once

#include "platform/Platform.h"

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

namespace zavazo {

// The program's emblem for the about box: a lattice mast sending out radio waves, drawn
// here so the program carries no picture file for it.
QPixmap AboutEmblem(int size);

// The about box (frmAbout): emblem, title, version, description between two rules, and
// one "Aceptar" button that closes it.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const AboutBox& about, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* descriptionLabel() const { return m_description; }
    QLabel* pictureLabel() const { return m_picture; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLabel* m_picture = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_description = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace zavazo
