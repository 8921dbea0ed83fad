// Team work on the principal device while the page lives: the server's state, the
// invitation list, and the pull cycle that applies collaborators' changes and feeds the
// server the data. One instance per page; screens follow it through `useEquipe`.
import { useSyncExternalStore } from 'react';
import type { Structure } from '../donnees/identite';
import { EVENEMENT_DONNEES_MODIFIEES } from '../coquille/contexte';
import { hotePresent } from '../natif/pont';
import { fusionnerComptesServeur } from './comptesServeur';
import { appliquerEnAttente, garderMutations } from './enAttente';
import { ecrireInvitations, lireInvitations, type Invitation } from './invitations';
import { construireSnapshot } from './snapshot';
import { ETAT_DEFAUT, lireEtat, serveurWifi, type EtatServeur } from './serveurWifi';

export const PERIODE_CYCLE = 2000;
/**
 * Without any change seen, the data are read again this often (about 5 minutes) and
 * pushed only when they differ: a change this page did not hear of still reaches the
 * server, and team devices keep their unchanged copies.
 */
const CYCLES_ENTRE_RAFRAICHISSEMENTS = 150;

export interface EtatEquipe {
  serveur: EtatServeur;
  invitations: Invitation[];
  /** The invitation shown on the team screen, with the link it shows. */
  invitationAffichee: Invitation | null;
  /** The team screen's message line (kept while the owner is elsewhere). */
  message: string | null;
}

/** What the team work needs from the shell. */
export interface LiensEquipe {
  recompter: () => Promise<void>;
  rechargerComptes: () => Promise<void>;
  identite: () => Structure;
}

let etat: EtatEquipe = { serveur: { ...ETAT_DEFAUT }, invitations: [], invitationAffichee: null, message: null };
const ecouteurs = new Set<() => void>();
let liens: LiensEquipe | null = null;
let minuterie: ReturnType<typeof setInterval> | null = null;
let cycleEnCours: Promise<void> | null = null;
let relancer = false;
let changements = 0;
let changementsPousses = -1;
let cyclesSansPoussee = 0;
let etatPris = false;
let dernierPousse = '';

function publier(suite: Partial<EtatEquipe>): void {
  etat = { ...etat, ...suite };
  for (const e of ecouteurs) e();
}

export const lireEtatEquipe = () => etat;

export function useEquipe(): EtatEquipe {
  return useSyncExternalStore(
    (e) => {
      ecouteurs.add(e);
      return () => ecouteurs.delete(e);
    },
    lireEtatEquipe,
    lireEtatEquipe,
  );
}

export const definirMessageEquipe = (message: string | null) => publier({ message });
export const definirEtatServeur = (serveur: EtatServeur) => {
  publier({ serveur });
  planifier();
};
export const afficherInvitation = (invitationAffichee: Invitation | null) => publier({ invitationAffichee });

export async function definirInvitations(liste: Invitation[]): Promise<void> {
  publier({ invitations: liste });
  await ecrireInvitations(liste);
  changements++;
}

/** A change this page made: the next cycle pushes a fresh snapshot, and runs at once. */
export function signalerChangement(): void {
  changements++;
  void tirerMutations();
}

/** The snapshot of the data as they stand, for a start or a push. */
export function snapshotCourant(): Promise<string> {
  return construireSnapshot(liens?.identite() ?? ({} as Structure), etat.invitations);
}

function planifier(): void {
  const actif = etat.serveur.actif && hotePresent() && liens !== null;
  if (actif && !minuterie) minuterie = setInterval(() => void tirerMutations(), PERIODE_CYCLE);
  if (!actif && minuterie) {
    clearInterval(minuterie);
    minuterie = null;
  }
}

async function cycle(): Promise<void> {
  const r = await serveurWifi.tirer();
  await garderMutations(r.mutations, r.lot);
  // Stored: the server may forget the batch. A failed confirmation only means the batch
  // comes again, and is then skipped.
  if (r.lot > 0) await serveurWifi.confirmer(r.lot).catch(() => undefined);
  const appliquees = await appliquerEnAttente();
  if (r.comptes_maj?.length && (await fusionnerComptesServeur(r.comptes_maj)) > 0) await liens?.rechargerComptes();
  if (r.invitations_maj) await definirInvitations(r.invitations_maj);
  if (appliquees > 0) await liens?.recompter();
  publier({
    serveur: {
      ...etat.serveur,
      sessions: r.sessions ?? etat.serveur.sessions,
      demandes: r.demandes ?? etat.serveur.demandes,
      revision: r.revision ?? etat.serveur.revision,
    },
  });
  // The server applies accepted changes to its own copy: a fresh snapshot is needed only
  // when this page changed something, and now and then to be safe.
  cyclesSansPoussee++;
  if (
    appliquees > 0 ||
    r.comptes_maj?.length ||
    changements !== changementsPousses ||
    cyclesSansPoussee >= CYCLES_ENTRE_RAFRAICHISSEMENTS
  ) {
    const vus = changements;
    const texte = await snapshotCourant();
    if (texte !== dernierPousse) {
      await serveurWifi.majSnapshot(texte);
      dernierPousse = texte;
    }
    changementsPousses = vus;
    cyclesSansPoussee = 0;
  }
}

/**
 * One pull cycle, at most one at a time: a request made while one runs is served by
 * running once more right after it. Failures are silent; the next cycle starts afresh.
 */
export function tirerMutations(): Promise<void> {
  if (!etat.serveur.actif || !hotePresent()) return Promise.resolve();
  if (cycleEnCours) {
    relancer = true;
    return cycleEnCours;
  }
  cycleEnCours = (async () => {
    try {
      do {
        relancer = false;
        try {
          await cycle();
        } catch {
          /* retried by the next cycle */
        }
      } while (relancer && etat.serveur.actif);
    } finally {
      cycleEnCours = null;
    }
  })();
  return cycleEnCours;
}

const surChangement = () => signalerChangement();

/**
 * Connects the team work to the shell once a session is open: changes a previous run
 * left unapplied are applied, the invitation list is read, and a server still running
 * in the host is taken up with its cycle.
 */
export async function brancher(l: LiensEquipe, etatDemarrage: unknown = null): Promise<void> {
  liens = l;
  if (typeof window !== 'undefined') {
    window.removeEventListener(EVENEMENT_DONNEES_MODIFIEES, surChangement);
    window.addEventListener(EVENEMENT_DONNEES_MODIFIEES, surChangement);
  }
  try {
    if ((await appliquerEnAttente()) > 0) await l.recompter();
  } catch {
    /* applied at the next cycle */
  }
  publier({ invitations: (await lireInvitations().catch(() => null)) ?? etat.invitations });
  // The state read at start-up is taken once; later sessions ask the host again.
  if (etatDemarrage !== null && !etatPris) {
    etatPris = true;
    definirEtatServeur(lireEtat(etatDemarrage));
  } else if (hotePresent()) definirEtatServeur(await serveurWifi.etat());
}

/** Stops the cycle and stops listening (the session closed, or this device became a team device). */
export function debrancher(): void {
  liens = null;
  if (typeof window !== 'undefined') window.removeEventListener(EVENEMENT_DONNEES_MODIFIEES, surChangement);
  if (minuterie) clearInterval(minuterie);
  minuterie = null;
}
