// Stylised people: heads with different haircuts, a barber at work with a customer in the chair,
// and a shoulders-up portrait.
#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace people {

enum class Hair { Short, Pompadour, SidePart, Buzz };

struct Look {
    QColor skin;
    QColor skinShade;
    QColor hair;
    Hair hairStyle = Hair::Short;
    bool beard = false;
    bool moustache = false;
    bool eyesClosed = false;
    bool foam = false;   // shaving foam over the jaw
    bool smiling = true; // otherwise a calm, straight mouth
};

// A head seen from the front; `radius` is half the face height.
void head(QPainter& p, QPointF centre, qreal radius, const Look& look);

enum class Work { Cutting, Combing, Shaving };

// A customer in a barber chair and a barber working on his hair, fitted into `area`
// (the scene is square; it is centred horizontally and stands on the bottom of the area).
void barberAtWork(QPainter& p, const QRectF& area, Work work);

enum class Outfit { Blazer, Apron };

// A man from the chest up, filling `area` (about 2 wide by 3 tall).
void portrait(QPainter& p, const QRectF& area, const Look& look, Outfit outfit);

} // namespace people
