#pragma once

#include <QObject>
#include <QQmlEngine>

// The album disc's sizes in an area of the given size: nothing without
// height; a square card 72 px smaller than the area's shorter side; or a
// record of diameter d (48 px smaller), its inner circle e (20 px smaller
// than d) and the cover's circle 0.7 of e.
struct AlbumDiscGeometry {
    bool visible = false;
    double side = 0;
    double cardSide = 0;
    double discSide = 0;
    double innerSide = 0;
    double coverSide = 0;
};

AlbumDiscGeometry albumDiscGeometry(double width, double height);

// The same for the view, which gives its size and reads the sizes back.
class AlbumDiscLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY changed)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(double cardSide READ cardSide NOTIFY changed)
    Q_PROPERTY(double discSide READ discSide NOTIFY changed)
    Q_PROPERTY(double innerSide READ innerSide NOTIFY changed)
    Q_PROPERTY(double coverSide READ coverSide NOTIFY changed)
public:
    using QObject::QObject;

    double areaWidth() const { return m_width; }
    void setAreaWidth(double width);
    double areaHeight() const { return m_height; }
    void setAreaHeight(double height);
    bool visible() const { return m_geometry.visible; }
    double cardSide() const { return m_geometry.cardSide; }
    double discSide() const { return m_geometry.discSide; }
    double innerSide() const { return m_geometry.innerSide; }
    double coverSide() const { return m_geometry.coverSide; }

Q_SIGNALS:
    void changed();

private:
    void update();

    double m_width = 0;
    double m_height = 0;
    AlbumDiscGeometry m_geometry;
};
