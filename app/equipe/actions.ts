// What the owner does on the team screen: share or stop, invite, renew a code, withdraw
// or restore access, check a code, decide on a join request, cut a device. Each action
// answers the sentence the screen shows.
import { nouvelUuid } from '../commun/aleatoire';
import { maintenantIso } from '../commun/temps';
import type { Compte } from '../comptes/compte';
import { hacherSecret, hexAleatoire } from '../comptes/identifiants';
import { lireTout, requete, transaction } from '../donnees/base';
import { ajouterJournal } from '../donnees/journal';
import { hotePresent } from '../natif/pont';
import {
  definirEtatServeur,
  definirInvitations,
  lireEtatEquipe,
  afficherInvitation,
  snapshotCourant,
  tirerMutations,
} from './equipe';
import {
  avecInvitation,
  consommer,
  creerInvitation,
  identifiantDepuisNom,
  lienInvitation,
  validerInvitation,
  type Invitation,
} from './invitations';
import { ETAT_DEFAUT, serveurWifi, type DemandeWifi, type SessionWifi } from './serveurWifi';
import { libelleRole } from '../comptes/roles';

export const MSG_SANS_HOTE =
  "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.";

const texteErreur = (e: unknown) => (e instanceof Error ? e.message : String(e));
const secretReconnexion = () => hexAleatoire(16) + hexAleatoire(16);

/** Starts or stops sharing. */
export async function basculerPartage(utilisateur: string): Promise<string> {
  if (!hotePresent()) return MSG_SANS_HOTE;
  const { serveur, invitationAffichee } = lireEtatEquipe();
  try {
    if (serveur.actif) {
      await serveurWifi.arreter();
      definirEtatServeur({ ...ETAT_DEFAUT });
      await ajouterJournal(utilisateur, 'ARRET_WIFI_LOCAL', 'serveur_lan', 'arrete');
      return 'Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.';
    }
    const etat = await serveurWifi.demarrer(await snapshotCourant());
    definirEtatServeur(etat);
    if (invitationAffichee && etat.url_base) {
      afficherInvitation({
        ...invitationAffichee,
        lien_local: lienInvitation(etat.url_base, invitationAffichee.code, invitationAffichee.express),
      });
    }
    await ajouterJournal(utilisateur, 'DEMARRAGE_WIFI_LOCAL', etat.url_base, 'actif');
    return "Partage d'équipe Wi-Fi actif. Invitez un collaborateur ci-dessous : il lui suffit de scanner le QR Code ou de taper les 6 chiffres.";
  } catch (e) {
    return `Impossible de démarrer le partage d'équipe sur cet appareil : ${texteErreur(e)}`;
  }
}

/** Starts the server for an invitation when it can run and is stopped; answers the base address. */
async function baseInvitation(): Promise<string> {
  let { serveur } = lireEtatEquipe();
  if (hotePresent() && !serveur.actif) {
    try {
      serveur = await serveurWifi.demarrer(await snapshotCourant());
      definirEtatServeur(serveur);
    } catch {
      /* the invitation is made with the page's own address */
    }
  }
  return serveur.actif && serveur.url_base ? serveur.url_base : location.origin;
}

/** The server learns of an invitation before it is shown: a quick phone never meets a code it does not know. */
async function publierInvitation(inv: Invitation): Promise<void> {
  await definirInvitations(avecInvitation(lireEtatEquipe().invitations, inv));
  await tirerMutations();
  afficherInvitation(inv);
}

export interface FormulaireInvitation {
  nom: string;
  role: string;
  identifiant: string;
  pin: string;
  motDePasse: string;
  whatsapp: string;
}

/** Creates the collaborator's account and a first invitation; `ok` says whether the form may be cleared. */
export async function inviterCollaborateur(
  f: FormulaireInvitation,
  utilisateur: string,
): Promise<{ ok: boolean; message: string }> {
  const nom = f.nom.trim();
  if (!nom) return { ok: false, message: 'Saisissez simplement le nom du collaborateur pour générer son invitation.' };
  const personnalise = [f.identifiant, f.motDePasse, f.pin].some((v) => v.trim() !== '');
  if (personnalise && (!f.identifiant.trim() || f.motDePasse.length < 6 || !/^\d{6}$/.test(f.pin))) {
    return {
      ok: false,
      message:
        "En mode accès personnalisé, renseignez l'identifiant, un mot de passe (6 caractères min.) et un PIN à 6 chiffres, ou laissez ces 3 champs vides pour le mode rapide en 3 gestes.",
    };
  }
  const comptes = await lireTout<Compte>('comptes');
  const identifiant = personnalise ? f.identifiant.trim().toLowerCase() : identifiantDepuisNom(nom, comptes);
  if (comptes.some((c) => String(c.identifiant).toLowerCase() === identifiant)) {
    return {
      ok: false,
      message: 'Cet identifiant existe déjà dans votre équipe : choisissez un autre nom ou réinvitez ce membre.',
    };
  }
  const sel = hexAleatoire(16);
  // In quick mode nobody ever types the PIN: a random one nobody sees.
  const pin = personnalise ? f.pin : String(100000 + (Number.parseInt(hexAleatoire(4), 16) % 900000));
  const compte: Compte = {
    id: nouvelUuid(),
    identifiant,
    nom_affiche: identifiant,
    nom_complet: nom,
    role: f.role,
    sel_hex: sel,
    pin_hash_hex: await hacherSecret(pin, sel),
    ...(personnalise ? { mot_de_passe_hash_hex: await hacherSecret(f.motDePasse, sel) } : {}),
    actif: true,
    premier_acces: personnalise,
    express_wifi: !personnalise,
    ...(personnalise ? {} : { reconnect_secret: secretReconnexion() }),
    telephone_whatsapp: f.whatsapp.trim(),
    cree_le: maintenantIso(),
  };
  await transaction(['comptes'], 'readwrite', (tx) => requete(tx.objectStore('comptes').put(compte)));
  const inv = creerInvitation(compte, compte.telephone_whatsapp ?? '', await baseInvitation(), !personnalise);
  await publierInvitation(inv);
  await ajouterJournal(utilisateur, 'AJOUT_COLLABORATEUR', identifiant, f.role);
  return {
    ok: true,
    message: personnalise
      ? `Collaborateur créé (premier accès protégé). Invitation ${inv.code} valable 15 minutes prête.`
      : `Invitation prête pour ${nom} : code ${inv.code} (valable 15 minutes). Dès qu'il le saisit, appuyez sur Accepter.`,
  };
}

export async function nouveauCode(compte: Compte): Promise<string> {
  const inv = creerInvitation(
    compte,
    String(compte.telephone_whatsapp ?? ''),
    await baseInvitation(),
    compte.express_wifi === true,
  );
  await publierInvitation(inv);
  return `Nouvelle invitation 15 minutes prête pour ${compte.nom_complet} : code ${inv.code}.`;
}

/** Withdraws access (sessions closed, reconnection secret emptied) or restores it. */
export async function basculerAcces(compte: Compte, utilisateur: string): Promise<string> {
  const actif = compte.actif !== true;
  const suivant: Compte = {
    ...compte,
    actif,
    reconnect_secret: actif ? compte.reconnect_secret || secretReconnexion() : '',
  };
  await transaction(['comptes'], 'readwrite', (tx) => requete(tx.objectStore('comptes').put(suivant)));
  if (!actif) {
    for (const s of lireEtatEquipe().serveur.sessions) {
      if (s.compte_id === compte.id) await serveurWifi.revoquer(s.token).catch(() => undefined);
    }
  }
  await ajouterJournal(
    utilisateur,
    actif ? 'REACTIVATION_COLLAB' : 'REVOCATION_COLLAB',
    String(compte.identifiant),
    String(compte.role),
  );
  return actif
    ? `Accès de ${compte.nom_complet} réactivé.`
    : `${compte.nom_complet} a été retiré de l'équipe immédiatement.`;
}

/** The owner checks a code by hand. */
export async function verifierCode(code: string): Promise<{ ok: boolean; message: string }> {
  if (!/^\d{6}$/.test(code)) return { ok: false, message: "Saisissez le code d'invitation à 6 chiffres." };
  const liste = lireEtatEquipe().invitations;
  const inv = liste.find((i) => i.code === code);
  if (!inv)
    return {
      ok: false,
      message: "Aucun code d'invitation correspondant trouvé sur cet appareil maître.",
    };
  const v = validerInvitation(inv, code);
  if (!v.valide) return { ok: false, message: v.raison || 'Code refusé.' };
  await definirInvitations(consommer(liste, code));
  await ajouterJournal(inv.identifiant, 'INVITATION_VALIDEE', code, '15min_ok');
  return {
    ok: true,
    message: `Invitation ${code} vérifiée et validée pour ${inv.nom_complet} (${inv.identifiant}). Ce collaborateur peut se connecter.`,
  };
}

export async function deciderDemande(d: DemandeWifi, accepter: boolean, utilisateur: string): Promise<string> {
  try {
    definirEtatServeur(await serveurWifi.decider(d.id, accepter));
    await tirerMutations();
    await ajouterJournal(utilisateur, accepter ? 'APPROBATION_WIFI' : 'REFUS_WIFI', d.nom_complet, d.id.slice(0, 12));
    return accepter
      ? `${d.nom_complet} est connecté à l'équipe : données et droits synchronisés.`
      : `Demande de ${d.nom_complet} refusée.`;
  } catch {
    return 'Impossible de traiter cette demande pour le moment.';
  }
}

export async function retirerAppareil(s: SessionWifi, utilisateur: string): Promise<string> {
  await serveurWifi.revoquer(s.token).catch(() => undefined);
  await ajouterJournal(
    utilisateur,
    'REVOCATION_APPAREIL_WIFI',
    `${s.identifiant} (${s.device_label})`,
    s.token.slice(0, 10),
  );
  const { serveur } = lireEtatEquipe();
  definirEtatServeur({ ...serveur, sessions: serveur.sessions.filter((x) => x.token !== s.token) });
  return `Appareil « ${s.identifiant} (${s.device_label}) » déconnecté et révoqué immédiatement.`;
}

export const libelleDemande = (d: DemandeWifi) =>
  `${d.nom_complet} (${libelleRole(d.role)} · ${d.device_label}) demande à rejoindre l'équipe`;
