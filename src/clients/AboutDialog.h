#pragma once

#include <QDialog>

class AppContext;

// "关于我们": the product's title and version, the maker's web site, mail address and telephone.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(AppContext &context, QWidget *parent = nullptr);

    static QString mailAddress();
    static QString telephone();

private:
    void openLink(const QString &link);

    AppContext &m_context;
};
