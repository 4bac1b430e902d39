// One function per picture the application shows. Each returns the finished image at its final size.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

class QPainter;

namespace pictures {

// A new opaque picture filled with one colour, and a painter set up for smooth vector drawing.
QImage blank(QSize size, const QColor& fill);
void prepare(QPainter& p);

QImage splashBanner();
QImage emblemIcon();
QImage paymentLogoWave();
QImage paymentLogoNest();
QImage paymentBackButton();

QImage homeBackground();
QImage signupBackground();
QImage resetBackground();
QImage bookingBackground();
QImage paymentBackground();

QImage loginBackground();
QImage loginButtonSky();
QImage searchBackground();

QImage servicePage();
QImage aboutPage();
QImage contactMap();

} // namespace pictures
