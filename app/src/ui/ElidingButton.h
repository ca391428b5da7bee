#pragma once

#include <QPushButton>

// A push button whose text is cut with an ellipsis to the width it gets instead of widening
// its host. The text is shown as written ("&" stays a visible "&", never a mnemonic); the
// full text stays the accessible name and, while cut, the tooltip.
class ElidingButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ElidingButton(const QString &fullText, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    // Whether the text shown is cut.
    bool isElided() const { return m_elided; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The width the button takes besides its text.
    int chromeWidth() const;
    void refit();

    QString m_fullText;
    bool m_elided = false;
};
