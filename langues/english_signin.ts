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
    <name>ZMVAuthentificationDialog</name>
    <message>
        <source>Votre email ici</source>
        <translation>Your e-mail here</translation>
    </message>
    <message>
        <source>Choisissez un mot de passe</source>
        <translation>Choose a password</translation>
    </message>
    <message>
        <source>Choisissez un pseudo</source>
        <translation>Choose a username</translation>
    </message>
    <message>
        <source>Votre pseudo ou email ici</source>
        <translation>Your username or e-mail here</translation>
    </message>
    <message>
        <source>Votre mot de passe</source>
        <translation>Your password</translation>
    </message>
    <message>
        <source>Touche majuscule activée</source>
        <translation>Caps Lock is on</translation>
    </message>
    <message>
        <source>Mot de passe oublié ?</source>
        <translation>Forgot your password?</translation>
    </message>
    <message>
        <source>Mémoriser</source>
        <translation>Remember me</translation>
    </message>
    <message>
        <source>VALIDER</source>
        <translation>SIGN IN</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;En cliquant sur « Créer un Compte Gratuit », vous acceptez les &lt;a href="#"&gt;&lt;span style=" text-decoration: underline; color:#545661;"&gt;conditions générales&lt;/span&gt;&lt;/a&gt; d'utilisation de la boutique.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;By clicking "Create a free account", you accept the store's &lt;a href="#"&gt;&lt;span style=" text-decoration: underline; color:#545661;"&gt;terms of use&lt;/span&gt;&lt;/a&gt;.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>ou</source>
        <translation>or</translation>
    </message>
    <message>
        <source>créez un compte gratuit</source>
        <translation>create a free account</translation>
    </message>
    <message>
        <source>PROXY</source>
        <translation>PROXY</translation>
    </message>
    <message>
        <source>Activer le proxy</source>
        <translation>Use a proxy</translation>
    </message>
    <message>
        <source>Hôte</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Port : </source>
        <translation>Port: </translation>
    </message>
    <message>
        <source>Activer l'authentification</source>
        <translation>Use authentication</translation>
    </message>
    <message>
        <source>Nom d'utilisateur</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Mot de passe</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Mivo © Zelvane – Tous droits réservés</source>
        <translation>Mivo © Zelvane – All rights reserved</translation>
    </message>
    <message>
        <source>Vous avez déjà un compte ?</source>
        <translation>Already have an account?</translation>
    </message>
    <message>
        <source>Identifiez-vous</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>CRÉER UN COMPTE GRATUIT</source>
        <translation>CREATE A FREE ACCOUNT</translation>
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
<context>
    <name>ZMVSignInService</name>
    <message>
        <source>Un identifiant de connexion est manquant.</source>
        <translation>A sign-in detail is missing.</translation>
    </message>
    <message>
        <source>Veuillez renseigner tous les champs.</source>
        <translation>Please fill in every field.</translation>
    </message>
    <message>
        <source>Certaines informations sont manquantes.</source>
        <translation>Some information is missing.</translation>
    </message>
    <message>
        <source>Certaines informations sont erronées.</source>
        <translation>Some information is wrong.</translation>
    </message>
    <message>
        <source>Adresse email non autorisée.</source>
        <translation>This e-mail address is not allowed.</translation>
    </message>
    <message>
        <source>Un erreur est survenue.</source>
        <translation>An error occurred.</translation>
    </message>
    <message>
        <source>Réessayez de vous connecter plus tard.</source>
        <translation>Please try to sign in again later.</translation>
    </message>
    <message>
        <source>Nous ne parvenons pas à vous identifier.</source>
        <translation>We cannot sign you in.</translation>
    </message>
    <message>
        <source>Vos identifiants sont-ils corrects ?</source>
        <translation>Are your username and password correct?</translation>
    </message>
    <message>
        <source>Cette langue n'est pas encore disponible.</source>
        <translation>This language is not available yet.</translation>
    </message>
    <message>
        <source>Votre accès internet est-il fonctionnel ?</source>
        <translation>Is your Internet connection working?</translation>
    </message>
    <message>
        <source>Une erreur est survenue lors de la création.</source>
        <translation>The account could not be created.</translation>
    </message>
    <message>
        <source>Base de donnée corrompue.</source>
        <translation>Damaged database.</translation>
    </message>
    <message>
        <source>Veuilez réinstaller l'application.</source>
        <translation>Please reinstall the application.</translation>
    </message>
    <message>
        <source>Votre bibliothèque locale a été reconstruite.</source>
        <translation>Your local library has been rebuilt.</translation>
    </message>
    <message>
        <source>L'ancienne base, illisible, est conservée dans %1. Vos cours reviendront à la prochaine synchronisation.</source>
        <translation>The old database could not be read and has been kept as %1. Your courses will come back at the next synchronisation.</translation>
    </message>
    <message>
        <source>Les mots de passe mémorisés sont indisponibles.</source>
        <translation>Remembered passwords are unavailable.</translation>
    </message>
    <message>
        <source>Le fichier de clé %1 est inutilisable : saisissez votre mot de passe.</source>
        <translation>The key file %1 cannot be used: please type your password.</translation>
    </message>
    <message>
        <source>Espace disque insuffisant.</source>
        <translation>Not enough disk space.</translation>
    </message>
    <message>
        <source>Le disque du dossier %1 est plein : libérez de la place, puis reconnectez-vous.</source>
        <translation>The disk of the folder %1 is full: free some space, then sign in again.</translation>
    </message>
    <message>
        <source>Accès refusé à vos données.</source>
        <translation>Access to your data is denied.</translation>
    </message>
    <message>
        <source>Le PlayerMivo n'a pas le droit d'écrire dans %1 : rendez-le accessible en écriture, puis reconnectez-vous.</source>
        <translation>PlayerMivo may not write to %1: make it writable, then sign in again.</translation>
    </message>
    <message>
        <source>La base de données ne peut pas être ouverte.</source>
        <translation>The database cannot be opened.</translation>
    </message>
    <message>
        <source>%1 n'est pas un fichier : déplacez-le ou renommez-le, puis reconnectez-vous.</source>
        <translation>%1 is not a file: move or rename it, then sign in again.</translation>
    </message>
    <message>
        <source>Le fichier %1 est inaccessible pour l'instant : reconnectez-vous plus tard.</source>
        <translation>The file %1 cannot be reached for now: sign in again later.</translation>
    </message>
    <message>
        <source>L'adresse du service n'est pas sécurisée : rien n'a été envoyé.</source>
        <translation>The service's address is not secure: nothing was sent.</translation>
    </message>
    <message>
        <source>Le certificat du service n'a pas pu être vérifié : rien n'a été envoyé.</source>
        <translation>The service's certificate could not be verified: nothing was sent.</translation>
    </message>
    <message>
        <source>Cliquez de nouveau sur VALIDER pour continuer hors-ligne.</source>
        <translation>Click SIGN IN again to go on offline.</translation>
    </message>
</context>
</TS>
