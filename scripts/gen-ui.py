#!/usr/bin/env python3
"""Writes resources/MainWindow.ui: four tabs of twelve slots, the drawer, the menu.

The file is an ordinary Qt Designer file; this script only saves typing the
48 buttons and 48 fields by hand. Run it after changing the layout here.
"""
import os
from xml.dom import minidom
from xml.sax.saxutils import escape

TABS = [  # (page object name, title, identifier, outlet suffix, accessible verb)
    ("tabSave", "Save", "1", "save", "Save"),
    ("tabRestore", "Restore", "2", "restore", "Restore"),
    ("tabDelete", "Delete", "3", "delete", "Delete"),
    ("tabConfigure", "Configure", "4", "", "Configure"),
]
COLUMNS = 4


def prop(name, kind, value, stdset=True):
    attr = "" if stdset else ' stdset="0"'
    return f'<property name="{name}"{attr}><{kind}>{escape(value)}</{kind}></property>'


def slot_cell(n, suffix, verb, editable):
    nn = f"{n:02d}"
    button = (
        f'<widget class="QToolButton" name="btn{nn}{suffix}">'
        + prop("tag", "number", str(n), stdset=False)
        + prop("text", "string", str(n))
        + prop("toolButtonStyle", "enum", "Qt::ToolButtonTextUnderIcon")
        + '<property name="iconSize"><size><width>48</width><height>48</height></size></property>'
        + '<property name="minimumSize"><size><width>96</width><height>84</height></size></property>'
        + prop("accessibleName", "string", f"{verb} slot {n}")
        + prop("focusPolicy", "enum", "Qt::StrongFocus")
        + "</widget>"
    )
    field = (
        f'<widget class="QLineEdit" name="txt{nn}{suffix}">'
        + prop("text", "string", "Unassigned")
        + prop("alignment", "set", "Qt::AlignCenter")
        + prop("accessibleName", "string", f"Name of slot {n}")
        + (
            prop("placeholderText", "string", str(n - 1))
            if editable
            else prop("readOnly", "bool", "true") + prop("frame", "bool", "false")
        )
        + "</widget>"
    )
    return (
        f'<widget class="QWidget" name="slot{nn}{suffix or "configure"}">'
        '<layout class="QVBoxLayout"><property name="spacing"><number>4</number></property>'
        '<property name="leftMargin"><number>0</number></property><property name="topMargin"><number>0</number></property>'
        '<property name="rightMargin"><number>0</number></property><property name="bottomMargin"><number>0</number></property>'
        f'<item alignment="Qt::AlignHCenter">{button}</item><item>{field}</item></layout></widget>'
    )


def page(name, title, identifier, suffix, verb):
    cells = []
    for n in range(1, 13):
        row, col = divmod(n - 1, COLUMNS)
        cells.append(f'<item row="{row}" column="{col}">{slot_cell(n, suffix, verb, suffix == "")}</item>')
    return (
        f'<widget class="QWidget" name="{name}">'
        + prop("identifier", "string", identifier, stdset=False)
        + f'<attribute name="title"><string>{title}</string></attribute>'
        + '<layout class="QGridLayout"><property name="horizontalSpacing"><number>16</number></property>'
        + '<property name="verticalSpacing"><number>16</number></property>'
        + "".join(cells)
        + "</layout></widget>"
    )


def tab_stops():
    names = ["tab"]
    for _, _, _, suffix, _ in TABS:
        for n in range(1, 13):
            names += [f"btn{n:02d}{suffix}", f"txt{n:02d}{suffix}"]
    names += ["elencoFiles", "btnAddPreferenceFile", "btnDelPreferenceFile"]
    return "<tabstops>" + "".join(f"<tabstop>{n}</tabstop>" for n in names) + "</tabstops>"


def main():
    pages = "".join(page(*t) for t in TABS)
    drawer = (
        '<widget class="QDockWidget" name="drawerFF">'
        + prop("features", "set", "QDockWidget::NoDockWidgetFeatures")
        + prop("allowedAreas", "set", "Qt::LeftDockWidgetArea")
        + prop("windowTitle", "string", "Settings files and folders")
        + '<attribute name="dockWidgetArea"><number>1</number></attribute>'
        + '<widget class="QWidget" name="drawerContents"><layout class="QVBoxLayout">'
        + '<item><widget class="QGroupBox" name="selectedApp">'
        + prop("title", "string", "Select Preferences files and folders for ...")
        + '<layout class="QVBoxLayout">'
        + '<item><widget class="QTableView" name="elencoFiles">'
        + prop("accessibleName", "string", "Settings files and folders")
        + prop("selectionMode", "enum", "QAbstractItemView::SingleSelection")
        + prop("selectionBehavior", "enum", "QAbstractItemView::SelectRows")
        + prop("editTriggers", "set", "QAbstractItemView::NoEditTriggers")
        + prop("showGrid", "bool", "false")
        + prop("alternatingRowColors", "bool", "true")
        + '<attribute name="horizontalHeaderVisible"><bool>false</bool></attribute>'
        + '<attribute name="horizontalHeaderStretchLastSection"><bool>true</bool></attribute>'
        + '<attribute name="verticalHeaderVisible"><bool>false</bool></attribute>'
        + "</widget></item>"
        + '<item><layout class="QHBoxLayout">'
        + '<item><widget class="QPushButton" name="btnAddPreferenceFile">'
        + prop("text", "string", "Add…")
        + prop("accessibleName", "string", "Add settings files and folders")
        + "</widget></item>"
        + '<item><widget class="QPushButton" name="btnDelPreferenceFile">'
        + prop("text", "string", "Remove")
        + prop("accessibleName", "string", "Remove selected item")
        + "</widget></item>"
        + '<item><spacer name="drawerSpacer"><property name="orientation"><enum>Qt::Horizontal</enum></property></spacer></item>'
        + "</layout></item></layout></widget></item></layout></widget></widget>"
    )
    menu = (
        '<widget class="QMenuBar" name="menubar">'
        '<widget class="QMenu" name="menuTolva">' + prop("title", "string", "&Tolva")
        + '<addaction name="actionResetAllButtons"/><addaction name="separator"/><addaction name="actionQuit"/>'
        "</widget><addaction name=\"menuTolva\"/></widget>"
    )
    actions = (
        '<action name="actionResetAllButtons">'
        + prop("text", "string", "Reset All Buttons…")
        + "</action>"
        + '<action name="actionQuit">'
        + prop("text", "string", "Quit")
        + prop("shortcut", "string", "Ctrl+Q")
        + "</action>"
    )
    ui = (
        '<?xml version="1.0" encoding="UTF-8"?>\n<ui version="4.0"><class>MainWindow</class>'
        '<widget class="QMainWindow" name="MainWindow">'
        + prop("windowTitle", "string", "Tolva")
        + '<widget class="QWidget" name="centralwidget"><layout class="QVBoxLayout">'
        + '<item><widget class="QTabWidget" name="tab">'
        + prop("currentIndex", "number", "0")
        + pages
        + "</widget></item></layout></widget>"
        + menu
        + drawer
        + actions
        + "</widget>"
        + tab_stops()
        + "<resources/><connections/></ui>\n"
    )
    out = os.path.join(os.path.dirname(__file__), "..", "resources", "MainWindow.ui")
    pretty = minidom.parseString(ui).toprettyxml(indent=" ", encoding="UTF-8")
    with open(out, "wb") as f:
        f.write(pretty)


if __name__ == "__main__":
    main()
