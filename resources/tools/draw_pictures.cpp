// Draws the program's stored pictures: the start-up picture, the about
// picture, the sample picture of a sibling program and the window icon; with a
// second folder also the desktop icon in the hicolor theme's sizes.
// Usage: draw_pictures <pictures folder> [<icon theme folder>]
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// Paints each stored picture in memory and writes it to disk, with colours, positions and type
// sizes fixed in the code. Each picture function fills its own QImage through a QPainter, ends the
// painter and returns the image, which main hands to save. The product mark comes from one routine
// that scales with its box, so the start-up picture, the about picture and both kinds of icon
// share it. Within a picture the order of calls is the stacking order, and pen, brush and font
// carry over from one step to the next. Text needs the QGuiApplication that main creates before it
// calls the picture functions.
const QColor kNavy(10, 24, 64);
const QColor kDeepBlue(18, 52, 120);
const QColor kTeal(24, 140, 168);
const QColor kAmber(255, 176, 46);
const QColor kIce(226, 240, 250);

// Sizes are in pixels, not points, so text keeps its place in the fixed layouts whatever the
// screen resolution.
QFont dejaVu(qreal pixelSize, int weight = QFont::Normal, bool condensed = false) {
  QFont font(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
  font.setPixelSize(qRound(pixelSize));
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// The product mark: a rounded tile whose left half is a smooth gradient and
// whose right half is the same gradient in coarse blocks, with a lens ring.
void drawMark(QPainter& p, const QRectF& box, bool detailed = true) {
  // The pen, brush and clip changed below are put back by the restore at the end, so callers can
  // go on with their own settings.
  p.save();
  const qreal r = box.width() * 0.22;
  QPainterPath tile;
  tile.addRoundedRect(box, r, r);

  QLinearGradient smooth(box.topLeft(), box.bottomRight());
  smooth.setColorAt(0.0, kAmber);
  smooth.setColorAt(0.5, QColor(236, 88, 74));
  smooth.setColorAt(1.0, QColor(120, 46, 150));

  // The fills below are plain rectangles; the clip is what gives them the rounded corners and
  // trims blocks that overshoot the box.
  p.setClipPath(tile);
  p.fillRect(box, smooth);
  // Blocks on the right half: the colour at each block's centre.
  const int blocks = detailed ? 6 : 3;
  // Cells are square and there are twice as many rows as columns, so the box must be square too.
  // For a box of 160 with 6 columns a cell is 13.33 wide, and 12 rows fill the height.
  const qreal cell = box.width() / 2 / blocks * 1.0;
  for (int by = 0; by < blocks * 2; ++by) {
    for (int bx = 0; bx < blocks; ++bx) {
      // The extra half pixel makes neighbours overlap, otherwise the smooth gradient would show
      // through the antialiased seams.
      const QRectF cellRect(box.center().x() + bx * cell, box.top() + by * cell, cell + 0.5,
                            cell + 0.5);
      // Position along the diagonal from 0 to 1, the mean of the horizontal and vertical
      // fractions. In a box of 160 the first block's centre lies at 0.543 across and 0.043 down,
      // so t is 0.293.
      const qreal t = ((cellRect.center().x() - box.left()) / box.width() +
                       (cellRect.center().y() - box.top()) / box.height()) /
                      2;
      // The smooth gradient's colour at t, in 0..255 per channel.
      const qreal red = t < 0.5 ? 255 : 236 - (236 - 120) * (t - 0.5) * 2;
      // Each half of the diagonal blends between two stops, and doubling the distance stretches it
      // to 0..1. At t 0.293 green is 176 - 88 * 0.586, about 124.
      const qreal green = t < 0.5 ? 176 - (176 - 88) * t * 2 : 88 - (88 - 46) * (t - 0.5) * 2;
      const qreal blue = t < 0.5 ? 46 + (74 - 46) * t * 2 : 74 + (150 - 74) * (t - 0.5) * 2;
      // The step after this one drops each channel to the start of its band of 24 and adds 12, the
      // middle of the band: green 124 becomes 132. The highest value, 255, becomes 252, so no
      // channel leaves the range.
      QColor c = QColor::fromRgbF(float(red / 255), float(green / 255), float(blue / 255));
      // Quantise like a coarse JPEG would.
      c.setRgb((c.red() / 24) * 24 + 12, (c.green() / 24) * 24 + 12, (c.blue() / 24) * 24 + 12);
      p.fillRect(cellRect, c);
    }
  }
  // The outline's pen is centred on the tile's edge; with the clip still on, its outer half would
  // be cut away.
  p.setClipping(false);

  // Divider and lens ring.
  QPen divider(QColor(255, 255, 255, 200), std::max<qreal>(1.0, box.width() / 40));
  p.setPen(divider);
  p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
  if (detailed) {
    QPen ring(QColor(255, 255, 255, 230), box.width() / 18);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box.center(), box.width() * 0.26, box.width() * 0.26);
  }
  // Without the ring the brush is still the caller's, and drawPath would fill the tile with it.
  // The icon functions, which ask for the plain mark, come with a fresh painter whose brush is
  // empty.
  p.setPen(QPen(QColor(255, 255, 255, 90), std::max<qreal>(1.0, box.width() / 64)));
  p.drawPath(tile);
  p.restore();
}

// Leaves the painter with no pen and the glow as its brush, so a caller must set both again before
// drawing outlines or other shapes.
void softGlow(QPainter& p, const QPointF& centre, qreal radius, const QColor& colour) {
  QRadialGradient glow(centre, radius);
  QColor inner = colour;
  QColor outer = colour;
  // The rim keeps the same colour at zero alpha, so the glow thins out without a visible edge.
  outer.setAlpha(0);
  glow.setColorAt(0.0, inner);
  glow.setColorAt(1.0, outer);
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(centre, radius, radius);
}

QImage startupPicture() {
  // A new QImage holds undefined pixels; the gradient fill over the whole rectangle has to come
  // before anything translucent.
  QImage image(732, 545, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient sky(0, 0, 732, 545);
  sky.setColorAt(0.0, kNavy);
  sky.setColorAt(0.55, kDeepBlue);
  sky.setColorAt(1.0, QColor(14, 96, 128));
  p.fillRect(image.rect(), sky);
  softGlow(p, QPointF(560, 140), 330, QColor(60, 150, 220, 70));
  softGlow(p, QPointF(120, 470), 260, QColor(24, 140, 168, 60));

  // Faint block grid fading to the right: the 8 x 8 blocks the program works with.
  for (int y = 0; y < 545; y += 16) {
    for (int x = 360; x < 732; x += 16) {
      // Integer steps raise the alpha by one every 24 pixels to the right and lower it every 40
      // pixels away from y 250. Column 360 gets 0 and is skipped; at x 728 the alpha is 15 in row
      // 240 and 9 in row 0.
      const int alpha = std::max(0, (x - 360) / 24 - (std::abs(y - 250) / 40));
      if (alpha > 0) p.fillRect(QRect(x + 1, y + 1, 14, 14), QColor(255, 255, 255, alpha));
    }
  }

  // Sweeping arcs behind the mark.
  p.setBrush(Qt::NoBrush);
  // The circles share the mark's centre, (150, 205). Radii run from 120 to 256 while alpha falls
  // from 22 to 10, and the larger ones run off the picture's top and left edges.
  for (int i = 0; i < 5; ++i) {
    p.setPen(QPen(QColor(255, 255, 255, 22 - i * 3), 1.5));
    p.drawEllipse(QPointF(150, 205), 120.0 + i * 34, 120.0 + i * 34);
  }

  drawMark(p, QRectF(70, 125, 160, 160));

  p.setPen(Qt::white);
  p.setFont(dejaVu(84, QFont::Bold));
  p.drawText(QRectF(262, 118, 460, 104), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Vorlux"));
  p.setPen(kIce);
  p.setFont(dejaVu(28, QFont::Light));
  p.drawText(QRectF(266, 218, 460, 40), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Optimalizace JPG"));
  p.setPen(QColor(kAmber));
  p.setFont(dejaVu(15, QFont::DemiBold));
  p.drawText(QRectF(268, 262, 460, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Verze 1.0"));

  // A thin rule and the tag line.
  p.setPen(QPen(QColor(255, 255, 255, 60), 1));
  p.drawLine(QPointF(70, 340), QPointF(662, 340));
  p.setPen(QColor(200, 220, 238));
  p.setFont(dejaVu(15));
  p.drawText(QRectF(70, 352, 600, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Menší soubory při zachování kvality – uvidíte rozdíl hned."));
  p.setFont(dejaVu(13));
  p.setPen(QColor(160, 190, 215));
  p.drawText(QRectF(70, 378, 600, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Chrominance · Luminance · Podvzorkování · Škála šedé"));

  // Family name, bottom left; the lower right corner stays free for the OK button.
  p.setPen(Qt::white);
  p.setFont(dejaVu(17, QFont::Bold));
  p.drawText(QRectF(70, 480, 400, 26), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tessaly"));
  p.setPen(QColor(170, 195, 220));
  p.setFont(dejaVu(12));
  p.drawText(QRectF(70, 505, 420, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Rodina programů Tessaly  ·  © Tessaly Software"));
  p.end();
  return image;
}

QImage aboutPicture() {
  QImage image(450, 240, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  QLinearGradient paper(0, 0, 0, 240);
  paper.setColorAt(0.0, QColor(250, 252, 255));
  paper.setColorAt(1.0, QColor(228, 236, 245));
  p.fillRect(image.rect(), paper);

  // Header band.
  QLinearGradient band(0, 0, 450, 0);
  band.setColorAt(0.0, kNavy);
  band.setColorAt(1.0, QColor(20, 100, 140));
  p.fillRect(QRect(0, 0, 450, 96), band);
  // The glow is not clipped to the band: it reaches down to y 160. The amber rule is painted later
  // and so stays a pure colour.
  softGlow(p, QPointF(380, 20), 140, QColor(80, 170, 230, 60));
  drawMark(p, QRectF(22, 18, 60, 60));
  p.setPen(Qt::white);
  p.setFont(dejaVu(38, QFont::Bold));
  p.drawText(QRectF(98, 14, 340, 46), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vorlux"));
  p.setPen(kIce);
  p.setFont(dejaVu(16, QFont::Light));
  p.drawText(QRectF(100, 58, 340, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Optimalizace JPG"));
  p.fillRect(QRect(0, 96, 450, 3), kAmber);

  p.setPen(QColor(30, 40, 60));
  p.setFont(dejaVu(14, QFont::DemiBold));
  p.drawText(QRectF(22, 112, 410, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Verze 1.0"));
  p.setFont(dejaVu(12));
  p.setPen(QColor(60, 72, 92));
  p.drawText(QRectF(22, 136, 410, 18), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Komprese JPG s náhledem výsledku a jeho velikostí."));
  p.drawText(QRectF(22, 156, 410, 18), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Program z rodiny Tessaly."));

  // Family credit at the lower right; the OK button sits at the lower left.
  p.setPen(QColor(18, 52, 120));
  p.setFont(dejaVu(15, QFont::Bold));
  // This line and the one below it use boxes that end at x 430, which keeps their right edges
  // flush.
  p.drawText(QRectF(200, 196, 230, 20), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Tessaly"));
  p.setPen(QColor(100, 115, 135));
  p.setFont(dejaVu(10));
  p.drawText(QRectF(200, 216, 230, 16), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("© Tessaly Software"));
  p.end();
  return image;
}

// A sample of the sibling program Quendor: its window showing a landscape.
QImage samplePicture() {
  QImage image(720, 500, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(image.rect(), QColor(46, 52, 64));

  // Title bar of the sample window.
  QLinearGradient title(0, 0, 0, 34);
  title.setColorAt(0, QColor(70, 40, 110));
  title.setColorAt(1, QColor(46, 26, 80));
  p.fillRect(QRect(0, 0, 720, 34), title);
  p.setPen(Qt::white);
  p.setFont(dejaVu(15, QFont::Bold));
  p.drawText(QRectF(14, 0, 400, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quendor"));
  p.setFont(dejaVu(12));
  p.setPen(QColor(210, 200, 230));
  // The box ends at x 706, the right edge of the scene and of the captions below it.
  p.drawText(QRectF(300, 0, 406, 34), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Tessaly · ukázka programu"));

  // The picture area: a lake landscape at dusk.
  const QRectF scene(14, 48, 692, 370);
  p.save();
  // The glow and the ridges reach beyond the scene, so everything up to the restore is clipped to
  // it. The layers go from back to front: sky, sun, far ridges, lake, near shore.
  p.setClipRect(scene);
  QLinearGradient sky(scene.topLeft(), scene.bottomLeft());
  // The last stop is at 0.62, about y 277; below that the gradient holds its final colour.
  sky.setColorAt(0.0, QColor(34, 42, 96));
  sky.setColorAt(0.45, QColor(226, 112, 92));
  sky.setColorAt(0.62, QColor(255, 196, 120));
  p.fillRect(scene, sky);
  softGlow(p, QPointF(470, 250), 120, QColor(255, 230, 160, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 240, 200));
  p.drawEllipse(QPointF(470, 250), 34, 34);

  // Fills everything from a wavy line down to the scene's bottom. The two sine weights add up to
  // 1, so the line stays within amplitude of base: 262 and 40 give y between 222 and 302.
  auto ridge = [&](qreal base, qreal amplitude, qreal phase, const QColor& colour) {
    QPainterPath path;
    path.moveTo(scene.left(), scene.bottom());
    // Points lie 8 apart from x 14, and the limit of right plus 8 lets the last one fall at 710,
    // past the edge at 706. Stopping at 702 would leave a slanted cut at the right side.
    for (qreal x = scene.left(); x <= scene.right() + 8; x += 8) {
      const qreal y = base - amplitude * (0.6 * std::sin(x / 70.0 + phase) +
                                          0.4 * std::sin(x / 23.0 + 2 * phase));
      path.lineTo(x, y);
    }
    path.lineTo(scene.right(), scene.bottom());
    path.closeSubpath();
    p.fillPath(path, colour);
  };
  ridge(262, 40, 0.3, QColor(92, 60, 110));
  ridge(290, 28, 1.7, QColor(58, 40, 84));
  // Lake with the sun's reflection.
  const QRectF lake(scene.left(), 300, scene.width(), scene.bottom() - 300);
  QLinearGradient water(lake.topLeft(), lake.bottomLeft());
  water.setColorAt(0, QColor(120, 80, 110));
  water.setColorAt(1, QColor(24, 30, 70));
  p.fillRect(lake, water);
  // Nine strips centred below the sun at x 470: the width shrinks from 70 to 22 and alpha from 170
  // to 42 as y goes from 308 to 396.
  for (int i = 0; i < 9; ++i) {
    const qreal y = 308 + i * 11;
    const qreal w = 70 - i * 6;
    p.fillRect(QRectF(470 - w / 2, y, w, 3), QColor(255, 220, 160, 170 - i * 16));
  }
  ridge(404, 8, 2.5, QColor(30, 26, 50));
  // The clip must be gone before the frame is drawn, as half of its 2 pixel pen lies outside the
  // scene.
  p.restore();
  p.setPen(QPen(QColor(20, 22, 28), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(scene);

  // Thumbnail strip.
  const QColor thumbs[] = {QColor(226, 112, 92), QColor(92, 140, 200),  QColor(110, 170, 110),
                           QColor(230, 190, 90), QColor(150, 110, 190), QColor(80, 160, 170)};
  // The count must match the colours above. Boxes 72 wide at steps of 84 leave gaps of 12, and the
  // last ends at x 506, clear of the caption at 530.
  for (int i = 0; i < 6; ++i) {
    const QRectF box(14 + i * 84, 430, 72, 54);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, thumbs[i].lighter(130));
    g.setColorAt(1, thumbs[i].darker(160));
    p.fillRect(box, g);
    // The first box is marked as the current one, in line with the "1 / 6" caption. The empty
    // brush set for the scene's frame still holds here; a filled one would cover the gradient.
    p.setPen(QPen(i == 0 ? kAmber : QColor(90, 98, 112), i == 0 ? 2 : 1));
    p.drawRect(box);
  }
  p.setPen(QColor(200, 206, 216));
  p.setFont(dejaVu(13));
  p.drawText(QRectF(530, 430, 176, 24), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Soumrak nad jezerem"));
  p.setFont(dejaVu(11));
  p.setPen(QColor(150, 158, 172));
  p.drawText(QRectF(530, 454, 176, 20), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("1 / 6  ·  100 %"));
  p.end();
  return image;
}

QImage iconPicture() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  drawMark(p, QRectF(1, 1, 30, 30), false);
  p.end();
  // Sixteen colours: transparent plus fifteen picked from the mark.
  QImage opaque(32, 32, QImage::Format_RGB32);
  opaque.fill(Qt::white);
  QPainter q(&opaque);
  q.drawImage(0, 0, image);
  q.end();
  QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  // Reduce to 15 colours by repeated merging of the two closest entries.
  QList<QRgb> table = indexed.colorTable();
  // A table of 15 or fewer is left as it is. Otherwise each round compares all pairs and drops one
  // entry; on equal distances the pair found first wins.
  while (table.size() > 15) {
    int bestA = 0, bestB = 1;
    long best = -1;
    for (int a = 0; a < table.size(); ++a) {
      for (int b = a + 1; b < table.size(); ++b) {
        // Squared distance in RGB: (252, 132, 60) and (252, 132, 84) are 24 * 24 = 576 apart. The
        // maximum, 195075, fits a 32-bit long.
        const long d =
            long(qRed(table[a]) - qRed(table[b])) * (qRed(table[a]) - qRed(table[b])) +
            long(qGreen(table[a]) - qGreen(table[b])) * (qGreen(table[a]) - qGreen(table[b])) +
            long(qBlue(table[a]) - qBlue(table[b])) * (qBlue(table[a]) - qBlue(table[b]));
        if (best < 0 || d < best) {
          best = d;
          bestA = a;
          bestB = b;
        }
      }
    }
    // The later entry of the pair goes and the earlier keeps its own value; nothing is averaged.
    table.removeAt(bestB);
    Q_UNUSED(bestA);
  }
  // The transparent entry must come first, because the loop below writes index 0 for it. This
  // brings the table to 16 at most.
  table.prepend(qRgba(0, 0, 0, 0));
  QImage result = image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
  // Pixels that were mostly transparent become the transparent entry.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Alpha is read from the full-colour image: 127 becomes transparent, 128 keeps its colour.
      // For an indexed image setPixel takes a table index, not a colour.
      if (qAlpha(image.pixel(x, y)) < 128) result.setPixel(x, y, 0);
    }
  }
  return result;
}

// The desktop icon at one size: the full-colour mark with a little margin,
// the lens ring only where there are pixels enough to show it.
QImage desktopIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // One sixteenth on each side, so 256 gives 16 and 32 gives 2. At 16 half a pixel leaves the mark
  // 15 pixels wide.
  const qreal margin = size <= 16 ? 0.5 : size / 16.0;
  drawMark(p, QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size >= 32);
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

// Reports a failure and returns false instead of stopping, so the caller can still write the other
// pictures. Quality -1 selects the format's default.
bool save(const QImage& image, const QString& path, const char* format, int quality = -1) {
  if (image.save(path, format, quality)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The platform is chosen when the application object is built, so this has to come first. It
  // lets the tool run without a display, while a value already set is respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt removes the options it recognises from argc and argv, which is why the arguments are
  // counted afterwards.
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: draw_pictures <pictures folder> [<icon theme folder>]\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  // The pictures folder is not created here; if it is missing, the saves fail and the exit code is
  // 1. Below, save stands before ok in each condition, so an earlier failure does not skip a later
  // picture.
  bool ok = save(startupPicture(), out.filePath(QStringLiteral("startup.jpg")), "JPG", 88);
  ok = save(aboutPicture(), out.filePath(QStringLiteral("about.jpg")), "JPG", 90) && ok;
  ok = save(samplePicture(), out.filePath(QStringLiteral("sample.jpg")), "JPG", 88) && ok;
  ok = save(iconPicture(), out.filePath(QStringLiteral("icon.png")), "PNG") && ok;
  if (argc == 3) {
    const QDir theme(QString::fromLocal8Bit(argv[2]));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      const QString folder = QStringLiteral("%1x%1/apps").arg(size);
      // The size folder has to exist before the save; if it cannot be made, that size is skipped
      // and the loop goes on with the next.
      ok = theme.mkpath(folder) &&
           save(desktopIcon(size), theme.filePath(folder + QStringLiteral("/cz.vorlux.Vorlux.png")),
                "PNG") &&
           ok;
    }
  }
  return ok ? 0 : 1;
}
