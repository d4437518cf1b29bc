#pragma once
// TAboutDial: the about box. The program's name, its version and build date in a text of the
// language file ("ABOUTDIAL"), and three links: the project's web page and e-mail to its two
// authors, opened by the desktop's URL handler. The picture bar at the top and the OK button
// close it; the face and the text drag it.

#include <QDialog>
#include <functional>

#include <QPoint>
#include <QString>

class TBackGround;
class TLabelExt;
class TWebBtn;

class TAboutDial : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDial(QWidget* owner = nullptr);

    static constexpr int kWidth = 200, kHeight = 208;
    // Build date shown in the text.
    static constexpr const char* kBuildDate = "Oct 18 1999";

    // Where the links lead; each label's hint shows its target.
    QString HomePage = "https://github.com/ombrelt/ombrelt";
    QString AuthorMail = "mailto:ombrelt@users.noreply.github.com?subject=Ombrelt";
    QString CoAuthorMail = "mailto:ombrelt-team@users.noreply.github.com?subject=Ombrelt";
    // Sets the three targets (and the hints that show them).
    void SetTargets(const QString& page, const QString& author, const QString& coAuthor);

    TBackGround* paneAbout;
    TLabelExt* Logo;
    TLabelExt* Text;
    TWebBtn* btnAbout;   // picture bar at the top edge
    TWebBtn* btnOK;
    TLabelExt* lblDesign;
    TLabelExt* lblAuthor;
    TLabelExt* lblCoAuthor;

    // The text of the "ABOUTDIAL" format of the loaded language file; the design caption
    // when it has none.
    static QString AboutText(const QString& designCaption);

    void ClickOK(QObject* sender);
    // Opens the target of the clicked label; any other sender opens nothing. Returns the
    // target asked for (empty for none).
    QString CallHomePage(QObject* sender);
    // How a target is opened: the desktop's URL handler unless replaced (the tests do).
    std::function<void(const QString&)> OpenUrl;

    bool Dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TLabelExt* NewLink(const char* name, int id, int y);
    void FormMouseDown(QPoint at);
    void FormMouseMove(QPoint at);
    void FormMouseUp();

    bool dragging_ = false;
    QPoint grab_;
};
