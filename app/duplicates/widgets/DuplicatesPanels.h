// The duplicates screen's fixed panels:
// - EmptyContentPanel: a centred symbol, title and description ("No
//   Duplicates", "No Set Selected");
// - DuplicatesStartState: what the screen shows before any report: the
//   symbol, "Find duplicate files", the explanation, and the "Find
//   Duplicates" button, or a spinner while stored sets are read back or a
//   search or move runs; the button is disabled while the list scans;
// - ResultsHeader: the wasted bytes, "wasted by … duplicate files in …
//   sets" and, for sets read back, "From the last search. Find again to
//   re-check.", on one baseline (the sentences wrapped where the screen is
//   narrow), read as one element.
//
// Threading: main thread. The model must outlive the views made with it.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <string_view>

#include "app/duplicates/DuplicatesModel.h"

namespace kel {

class EmptyContentPanel : public QWidget {
    Q_OBJECT

  public:
    EmptyContentPanel(const QIcon& icon, const QString& title, const QString& description,
                      QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void restyle();

    QLabel* icon_;
    QLabel* title_;
    QLabel* description_;
    QIcon symbol_;
};

class DuplicatesStartState : public QWidget {
    Q_OBJECT

  public:
    explicit DuplicatesStartState(DuplicatesModel& model, QWidget* parent = nullptr);

    QPushButton* findButton() const { return find_; }
    QProgressBar* spinner() const { return spinner_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void follow();
    void restyle();

    DuplicatesModel& model_;
    QLabel* icon_;
    QLabel* text_;
    QPushButton* find_;
    QProgressBar* spinner_;
};

class ResultsHeader : public QWidget {
    Q_OBJECT

  public:
    explicit ResultsHeader(DuplicatesModel& model, QWidget* parent = nullptr);

    QLabel* wastedLabel() const { return wasted_; }
    QLabel* summaryLabel() const { return summary_; }
    QLabel* savedLabel() const { return saved_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void follow();
    void restyle();

    DuplicatesModel& model_;
    QLabel* wasted_;
    QLabel* summary_;
    QLabel* saved_;
};

}  // namespace kel
