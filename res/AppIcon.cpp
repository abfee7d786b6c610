// SPDX-License-Identifier: MIT
#include "res/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace res {
namespace {

// Drawn on a 64-unit canvas, the same shapes as the SVG file.
QPixmap Draw(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1F, 0x5F, 0x8B));
  p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
  p.setBrush(QColor(0xF2, 0xF5, 0xF8));
  p.drawEllipse(QPointF(26, 30), 15, 15);
  p.setBrush(QColor(0x1F, 0x5F, 0x8B));
  p.drawEllipse(QPointF(26, 30), 8, 8);
  p.setBrush(QColor(0x9A, 0xD1, 0xF5));
  p.drawEllipse(QPointF(23, 27), 3, 3);
  // The note: a stem with its flag and head.
  p.setBrush(QColor(0xFF, 0xC8, 0x3D));
  p.drawRect(QRectF(47, 18, 3, 24));
  QPainterPath flag;
  flag.moveTo(50, 18);
  flag.cubicTo(56, 20, 58, 25, 55, 30);
  flag.cubicTo(55, 26, 53, 24, 50, 24);
  flag.closeSubpath();
  p.drawPath(flag);
  p.drawEllipse(QPointF(44, 43), 6, 4.5);
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(Draw(size));
  return icon;
}

}  // namespace res
