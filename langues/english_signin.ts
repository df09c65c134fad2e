<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>UIConnection</name>
    <message>
        <source>HORS CONNEXION</source>
        <translation>OFFLINE</translation>
    </message>
    <message>
        <source>Veuillez vous connecter à Internet pour continuer</source>
        <translation>Please connect to the Internet to continue</translation>
    </message>
</context>
<context>
    <name>UIDeleteVideoDialog</name>
    <message>
        <source>Souhaitez-vous vraiment supprimer cette formation de votre bibliothèque ?</source>
        <translation>Do you really want to remove this course from your library?</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Retirer de ma bibliothèque</source>
        <translation>Remove from my library</translation>
    </message>
    <message>
        <source>Supprimer de mon ordinateur</source>
        <translation>Delete from my computer</translation>
    </message>
</context>
<context>
    <name>UIErrorPlayVideoDialog</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>ERREUR DE LECTURE</source>
        <translation>PLAYBACK ERROR</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align="center" style="font-family:'Arial'; font-size:9pt;"&gt;Impossible de lire cette formation.&lt;br/&gt;Son fichier est endommagé ou n'est plus présent sur votre ordinateur.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p align="center" style="font-family:'Arial'; font-size:9pt;"&gt;This course cannot be played.&lt;br/&gt;Its file is damaged or no longer on your computer.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>ZMVDialog</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Notification</source>
        <translation>Notification</translation>
    </message>
</context>
<context>
    <name>ZMVLoadingFrame</name>
    <message>
        <source>Chargement</source>
        <translation>Loading</translation>
    </message>
</context>
</TS>
