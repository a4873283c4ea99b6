// Where a photo was taken, offline by design: no map is fetched. A 140 px
// rounded area in the palette's fill shows the place icon and the
// coordinates ("%.5f, %.5f"), named "Map of " and the coordinates for
// accessibility; "Open in OpenStreetMap" opens the place in the browser
// through the desktop (only the coordinates go into the link).
//
// Threading: main thread. The desktop must outlive it.
#pragma once

#include <QPushButton>
#include <QWidget>

#include "app/window/Desktop.h"

namespace kel {

class LocationMap : public QWidget {
    Q_OBJECT

  public:
    LocationMap(double latitude, double longitude, Desktop& desktop, QWidget* parent = nullptr);

    QWidget* mapArea() const { return area_; }
    QPushButton* openButton() const { return open_; }
    void openInMap();

  private:
    double latitude_;
    double longitude_;
    Desktop& desktop_;
    QWidget* area_;
    QPushButton* open_;
};

}  // namespace kel
