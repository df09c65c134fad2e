<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="fr_FR">
<context>
    <name>ZMVDownloader</name>
    <message>
        <source>Le serveur a répondu par le statut HTTP %1 au lieu du fichier.</source>
        <translation>The server answered with HTTP status %1 instead of the file.</translation>
    </message>
    <message>
        <source>Impossible d&apos;écrire dans le dossier &quot;%1&quot; : %2</source>
        <translation>Cannot write to the folder &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>ZMVHTTPRequest</name>
    <message>
        <source>Connexion non sécurisée : l'identifiant et le mot de passe ne sont envoyés qu'en https.</source>
        <translation>Insecure connection: the login and password are only sent over https.</translation>
    </message>
</context>
</TS>
