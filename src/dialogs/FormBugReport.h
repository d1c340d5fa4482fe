#pragma once

#include "app/ButtonedEdit.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

class TDM;
class XmlDocument;

// The bug-report dialog: a name and an e-mail address that are remembered, and a
// message that is kept for the run only and never sent anywhere.
class TFormBugReport : public QDialog
{
    Q_OBJECT

public:
    explicit TFormBugReport(QWidget *parent = nullptr);

    void BindPictures(const TDM &dm);

    // Puts the stored name and address into their fields; a key that is not stored
    // leaves its field as it is.
    void LoadFields(const XmlDocument &settings);
    // Stores the name and the address, empty texts included. The message stays here.
    void StoreFields(XmlDocument &settings) const;

    QLabel *LabelName;
    TButtonedEdit *ButtonedEditName;
    QLabel *LabelEmail;
    TButtonedEdit *ButtonedEditEmail;
    QTextEdit *RichEditMessage;
    QFrame *BevelLine;
    QPushButton *PngBitBtnOk;
    QPushButton *PngBitBtnCancel;
};

// Created once at start, with the other windows; see main.
extern TFormBugReport *FormBugReport;
