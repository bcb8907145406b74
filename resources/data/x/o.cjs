/* Corvane's skin: a Qt style sheet applied to the main window at start-up. */
QGroupBox {
    border: 1px solid #9aa7b0;
    border-radius: 4px;
    margin-top: 0.6em;
}
QGroupBox::title {
    subcontrol-origin: margin;
    left: 8px;
    padding: 0 3px;
}
QPushButton {
    background-color: #f7f9fa;
    border: 1px solid #7d8b94;
    border-radius: 4px;
}
QPushButton:hover {
    background-color: #e3f0f3;
    border-color: #146e82;
}
QPushButton:pressed {
    background-color: #c9e2e8;
}
QPushButton:disabled {
    color: #9aa7b0;
    border-color: #c3ccd1;
}
QTreeWidget, QLineEdit, QComboBox {
    background-color: #ffffff;
    border: 1px solid #9aa7b0;
    border-radius: 2px;
}
/* Where the keyboard is: a ring of two pixels in a colour darker than every border and face,
   so the focused control stands out from its neighbours and from how it looks unfocused. */
QPushButton:focus, QTreeWidget:focus, QLineEdit:focus, QComboBox:focus {
    border: 2px solid #0b4f5e;
}
