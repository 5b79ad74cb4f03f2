#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "editor/PreviewRenderer.h"

using namespace zavazo;

// The kept picture is used while the file is the same, and read again when it changes or
// the design names another; a picture that has gone fails as a fresh read would.
TEST(PreviewRenderer, RedrawsFromTheKeptPictureOnlyWhileTheFileIsTheSame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("fondo.png");
    QImage first(1200, 800, QImage::Format_RGB32);
    first.fill(QColor(10, 120, 200));
    ASSERT_TRUE(first.save(path));

    DesignRenderer renderer;
    PreviewRenderer preview(renderer);
    QslDesign design;
    design.setImagePath(path);
    ASSERT_TRUE(preview.RedrawDesign(design).ok());
    EXPECT_EQ(renderer.surface().image().size(), QSize(1200, 800));

    QImage second(1400, 900, QImage::Format_RGB32);
    second.fill(QColor(200, 30, 30));
    ASSERT_TRUE(second.save(path));
    ASSERT_TRUE(preview.RedrawDesign(design).ok());
    EXPECT_EQ(renderer.surface().image().size(), QSize(1400, 900));

    ASSERT_TRUE(QFile::remove(path));
    const DesignRenderer::Result gone = preview.RedrawDesign(design);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.failure->number, DesignRenderer::kFileNotFound);

    design.setImagePath(QString());
    EXPECT_TRUE(preview.RedrawDesign(design).ok());
}
