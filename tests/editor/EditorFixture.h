#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "design/QsoRecord.h"
#include "editor/CardView.h"
#include "editor/DesignDocument.h"
#include "editor/EditorPanel.h"
#include "editor/PreviewRenderer.h"
#include "editor/RedrawForWindow.h"
#include "platform/ScriptedPlatform.h"
#include "render/DesignRenderer.h"

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace zavazo::test {

// The card view and the editor panel in a 1280 x 720 window, wired as the main window wires
// them: every designChanged redraws the card from the kept background, fills an empty
// contact and hands the card to the view. The design has a 1600 x 1000 picture and is loaded
// as a project (Saved, no history).
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_picturePath = m_dir.filePath(QStringLiteral("fondo.png"));
        QImage picture(1600, 1000, QImage::Format_RGB32);
        {
            QPainter painter(&picture);
            QLinearGradient gradient(0, 0, 1600, 1000);
            gradient.setColorAt(0, QColor(40, 90, 170));
            gradient.setColorAt(1, QColor(200, 150, 90));
            painter.fillRect(picture.rect(), gradient);
        }
        ASSERT_TRUE(picture.save(m_picturePath));

        m_window = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(m_window.get());
        cardView = new CardView(m_window.get());
        panel = new EditorPanel(document, renderer, platform, *cardView, m_window.get());
        row->addWidget(cardView, 1);
        row->addWidget(panel);
        QObject::connect(&document, &DesignDocument::designChanged, m_window.get(), [this] {
            if (RedrawForWindow(document, preview, platform))
                renderer.FillQsoData(QsoRecord());
            cardView->setCard(renderer.surface().image());
        });

        document.load(startingDesign(), QStringLiteral("PRUEBA.QSL"));
        panel->setEditorEnabled(true);
        m_window->resize(1280, 720);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        m_windowActive = QTest::qWaitForWindowActive(m_window.get());
        ASSERT_EQ(cardView->card().size(), QSize(1600, 1000));
    }

    void TearDown() override
    {
        // A failed drag test must not leave a button held for the next one.
        for (Qt::MouseButton button : { Qt::LeftButton, Qt::RightButton }) {
            if (QApplication::mouseButtons() & button)
                QTest::mouseRelease(windowHandle(), button, {}, QPoint(1, 1));
        }
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    QslDesign startingDesign() const
    {
        QslDesign design;
        design.setImagePath(m_picturePath);
        design.item(ItemKind::Call).text = QStringLiteral("LU1ABC");
        design.item(ItemKind::Nombres).text = QStringLiteral("Juan Pérez");
        design.item(ItemKind::Domicilio).text = QStringLiteral("Calle 1");
        return design;
    }

    QWindow* windowHandle() const { return m_window->windowHandle(); }

    // Window coordinates of a point of a widget, as the window system reports the pointer.
    QPoint inWindow(const QWidget* widget, QPoint local) const
    {
        return widget->mapTo(m_window.get(), local);
    }
    QPoint centreOf(const QWidget* widget) const
    {
        return inWindow(widget, widget->rect().center());
    }
    // Window coordinates of a card pixel.
    QPoint cardPixel(int x, int y) const { return inWindow(cardView->canvas(), QPoint(x, y)); }

    const TextItem& item(ItemKind kind) const { return document.design().item(kind); }
    int steps() const { return document.undoStack().count(); }

    QTemporaryDir m_dir;
    QString m_picturePath;
    DesignDocument document;
    DesignRenderer renderer;
    PreviewRenderer preview { renderer };
    ScriptedPlatform platform;
    std::unique_ptr<QWidget> m_window;
    CardView* cardView = nullptr;
    EditorPanel* panel = nullptr;
    bool m_windowActive = false;
};

} // namespace zavazo::test
