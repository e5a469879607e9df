// Build helper: renders the program's SVG icon as PNG files of the usual hicolor sizes.
// Usage: vaultine_render_icon ICON.svg OUTPUT-FOLDER SIZE...  (writes SIZExSIZE/apps/vaultine.png)
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

// Exits with 2 for too few arguments, 1 when the icon cannot be read or a size cannot be written,
// and 0 when all sizes are done. Sizes written before a failure stay.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: vaultine_render_icon ICON.svg OUTPUT-FOLDER SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "vaultine_render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        // Text that is no number gives 0, which the size test below turns into a failure.
        const int size = std::atoi(argv[i]);
        // "out" and 48 give "out/48x48/apps".
        const QString folder =
            QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        // The painter must let go of the image before it is saved.
        painter.end();
        if (size <= 0 || !QDir().mkpath(folder) || !image.save(folder + "/vaultine.png")) {
            std::fprintf(stderr, "vaultine_render_icon: cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
