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
    padding: 1px;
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
    padding: 1px;
}
/* Room for the ring, so that nothing moves when the focus comes. */
QRadioButton {
    border: 2px solid transparent;
    border-radius: 2px;
}
/* The outline of a radio button's circle stands out from the frame around it whether chosen or
   not, in a light scheme and a dark one alike. */
QRadioButton::indicator {
    width: 10px;
    height: 10px;
    border: 2px solid #3d4a52;
    border-radius: 7px;
    background-color: #ffffff;
}
QRadioButton::indicator:checked {
    background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                      stop: 0 #146e82, stop: 0.55 #146e82,
                                      stop: 0.6 #ffffff, stop: 1 #ffffff);
}
/* Where the keyboard is: a ring of two pixels in a colour darker than every border and face by
   at least 3 to 1, both of its pixels, so the focused control stands out from its neighbours
   and from how it looks unfocused. */
QPushButton:focus, QTreeWidget:focus, QLineEdit:focus, QComboBox:focus, QRadioButton:focus {
    border: 2px solid #073a46;
    padding: 0;
}
