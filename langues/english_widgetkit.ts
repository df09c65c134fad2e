<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>ZMVListWidgetItem</name>
    <message>
        <source>vidéo</source>
        <translation>video</translation>
    </message>
    <message>
        <source>vidéos</source>
        <translation>videos</translation>
    </message>
</context>
<context>
    <name>ZMVNotificationBox</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Titre</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
</context>
<context>
    <name>ZMVPaginationWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>ZMVProgressWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>lu à 100%</source>
        <translation>100% watched</translation>
    </message>
    <message>
        <source>lu à %0%</source>
        <translation>%0% watched</translation>
    </message>
</context>
</TS>
