#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

class TDM;
class XmlDocument;

// The settings dialog: log scrolling, referrals, the zones update schedule, when to
// ask RDAP. Its controls keep their state from one showing to the next.
class TFormSettings : public QDialog
{
    Q_OBJECT

public:
    explicit TFormSettings(QWidget *parent = nullptr);

    void BindPictures(const TDM &dm);

    // Puts the stored values into their controls; a key that is not stored leaves
    // its control as it is. A value of the wrong kind raises EConvertError.
    void LoadSettings(const XmlDocument &settings);
    // Stores all four values, in order.
    void StoreSettings(XmlDocument &settings) const;

    QCheckBox *CheckBoxScroll;
    QCheckBox *CheckBoxRecursive;
    QLabel *LabelUpdates;
    QComboBox *ComboBoxUpdates;
    QLabel *LabelRdap;
    QComboBox *ComboBoxRdap;
    QFrame *BevelLine;
    QPushButton *PngBitBtnOk;
    QPushButton *PngBitBtnCancel;
};

// Created once at start, with the other windows; see main.
extern TFormSettings *FormSettings;
