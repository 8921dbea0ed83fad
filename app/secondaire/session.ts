// The working session of a team device: the principal's data shown here, every change
// sent to the principal (or queued while the link is down and replayed in order), the
// 4-second refresh, and the end of the session. One session per page; screens follow
// it through `useSessionEquipe`.
import { useSyncExternalStore } from 'react';
import { nouvelUuid } from '../commun/aleatoire';
import { maintenantIso } from '../commun/temps';
import type { Compte } from '../comptes/compte';
import { definirSourceTables, signalerTablesExternes } from '../donnees/cacheTables';
import { TABLES_MODULES } from '../donnees/catalogue';
import type { ChoixConflit, EntreeConflit } from '../donnees/conflits';
import type { Fiche } from '../donnees/types';
import { deconnecter, envoyerMutation, reconnecter, tirerSnapshot, type Reponse } from './client';
import {
  appliquerFile,
  appliquerSurTables,
  avecMutation,
  ecrireFile,
  lireFile,
  rejouer,
  type IssueEnvoi,
  type Mutation,
  type Tables,
} from './file';
import { lireJeton, retirerJeton } from './stockage';

export const PERIODE_TICK = 4000;

export interface EtatSessionEquipe {
  jeton: string | null;
  compte: Compte | null;
  connecte: boolean;
  rafraichissement: boolean;
  enAttente: number;
}

/** What the session needs from the shell. */
export interface LiensSessionEquipe {
  /** The session ended: back to the join screen with this message. */
  surFin: (message: string) => void;
  surCompte: (compte: Compte) => void;
  surStructure: (structure: unknown) => void;
  ajouterConflits: (entrees: readonly EntreeConflit[]) => void;
  recompter: () => Promise<void>;
}

/** A write of the module screens (new record, edit, deletion). */
export interface RequeteModule {
  type: 'upsert' | 'delete';
  table: string;
  record?: Record<string, unknown>;
  id?: string;
  base_version?: number;
}

let etat: EtatSessionEquipe = { jeton: null, compte: null, connecte: false, rafraichissement: false, enAttente: 0 };
const ecouteurs = new Set<() => void>();
let liens: LiensSessionEquipe | null = null;
let tables: Tables = {};
let file: Mutation[] = lireFile();
let etiquette: string | undefined;
let minuterie: ReturnType<typeof setInterval> | null = null;
let rejeu: Promise<void> | null = null;

function publier(suite: Partial<EtatSessionEquipe>): void {
  const suivant = { ...etat, ...suite, enAttente: file.length };
  // An idle tick changes nothing: no screen draws again for it.
  if ((Object.keys(suivant) as (keyof EtatSessionEquipe)[]).every((k) => suivant[k] === etat[k])) return;
  etat = suivant;
  for (const e of ecouteurs) e();
}

export const lireSessionEquipe = () => etat;

const abonner = (e: () => void) => {
  ecouteurs.add(e);
  return () => {
    ecouteurs.delete(e);
  };
};

/** The session's state, or one value of it (a screen then draws only when that value changes). */
export function useSessionEquipe(): EtatSessionEquipe;
export function useSessionEquipe<T>(choisir: (e: EtatSessionEquipe) => T): T;
export function useSessionEquipe<T>(choisir?: (e: EtatSessionEquipe) => T): T | EtatSessionEquipe {
  const lire = () => (choisir ? choisir(etat) : etat);
  return useSyncExternalStore(abonner, lire, lire);
}

function montrer(suivantes: Tables): void {
  tables = suivantes;
  signalerTablesExternes();
  void liens?.recompter();
}

function garderFile(suivante: Mutation[]): void {
  file = suivante;
  ecrireFile(file);
  publier({});
}

/** The principal's data as shown here: the snapshot's tables with the queue laid over them. */
function prendreSnapshot(r: Reponse): void {
  if (r.compte && typeof r.compte === 'object') {
    liens?.surCompte(r.compte as Compte);
    publier({ compte: r.compte as Compte });
  }
  if ('structure' in r) liens?.surStructure(r.structure);
  const recues = r.tables && typeof r.tables === 'object' ? (r.tables as Record<string, unknown>) : null;
  if (!recues) return;
  const copies: Tables = {};
  for (const t of TABLES_MODULES) copies[t] = Array.isArray(recues[t]) ? (recues[t] as Fiche[]) : [];
  montrer(appliquerFile(copies, file));
}

/** Ends the session: the token goes, the tables shown go; the mode, the record and the queue stay. */
export async function terminerSession(message: string, revoque = false): Promise<void> {
  const jeton = etat.jeton;
  if (minuterie) clearInterval(minuterie);
  minuterie = null;
  tables = {};
  etiquette = undefined;
  definirSourceTables(null);
  publier({ jeton: null, compte: null, connecte: false, rafraichissement: false });
  const l = liens;
  liens = null;
  if (jeton && !revoque) await deconnecter(jeton);
  l?.surFin(message);
}

export async function rafraichirDonnees(): Promise<void> {
  const jeton = etat.jeton;
  if (!jeton) return;
  // A refresh answered at once (nothing changed) is not worth a flash of the banner.
  const annonce = setTimeout(() => publier({ rafraichissement: true }), 250);
  try {
    const r = await tirerSnapshot(jeton, etiquette);
    const courant = lireJeton();
    if (courant && courant !== jeton) publier({ jeton: courant });
    if (r.reponse.revoque) {
      await terminerSession(String(r.reponse.erreur || 'Votre session a été révoquée par le patron.'), true);
      return;
    }
    if (!r.reponse.ok) {
      publier({ connecte: false });
      return;
    }
    publier({ connecte: true });
    if (r.inchange) return;
    etiquette = r.etiquette;
    prendreSnapshot(r.reponse);
  } finally {
    clearTimeout(annonce);
    publier({ rafraichissement: false });
  }
}

async function envoyer(m: Mutation, force = false): Promise<IssueEnvoi & { reponse?: Reponse }> {
  const jeton = etat.jeton;
  if (!jeton) return { genre: 'horsLigne' };
  const r = await envoyerMutation(jeton, m as unknown as Reponse, force);
  const courant = lireJeton();
  if (courant && courant !== jeton) publier({ jeton: courant });
  if (r.revoque) return { genre: 'revoque', erreur: String(r.erreur || ''), reponse: r };
  if (r.horsLigne) return { genre: 'horsLigne', reponse: r };
  if (r.conflit && r.current && typeof r.current === 'object') {
    return { genre: 'conflit', actuel: r.current as Record<string, unknown>, reponse: r };
  }
  if (r.ok) return { genre: 'accepte', reponse: r };
  return { genre: 'refuse', reponse: r };
}

const entree = (m: Mutation, actuel: Record<string, unknown>): EntreeConflit => ({
  table: m.table,
  id: String(m.record?.id ?? m.id),
  local: m.record as Fiche,
  distant: actuel as Fiche,
  source: 'wifi',
});

/** Replays the queue, one replay at a time; a request during one runs once more after it. */
export function rejouerBrouillons(): Promise<void> {
  if (rejeu) return rejeu.then(() => rejouerBrouillons());
  if (file.length === 0 || !etat.jeton) return Promise.resolve();
  rejeu = (async () => {
    try {
      const r = await rejouer(
        [...file],
        (m) => envoyer(m),
        () => file,
      );
      if (r.revoque !== null) {
        garderFile(r.file);
        await terminerSession(r.revoque || 'Session révoquée ou expirée.', true);
        return;
      }
      garderFile(r.file);
      if (r.horsLigne) publier({ connecte: false });
      if (r.conflits.length) liens?.ajouterConflits(r.conflits.map((c) => entree(c.mutation, c.actuel)));
      if (!r.horsLigne) await rafraichirDonnees();
    } finally {
      rejeu = null;
    }
  })();
  return rejeu;
}

const MSG_HORS_LIGNE = 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.';

/** Where the module screens' writes go on a team device. */
export async function envoyerModification(req: RequeteModule): Promise<Reponse> {
  if (!etat.jeton) return { ok: false, message: 'Session Wi-Fi non active.' };
  const m: Mutation = {
    op_uuid: typeof req.record?.op_uuid === 'string' && req.record.op_uuid ? req.record.op_uuid : nouvelUuid(),
    type: req.type,
    table: req.table,
    cree_le: maintenantIso(),
  };
  if (req.record) m.record = req.record;
  if (req.id) m.id = req.id;
  if (req.base_version !== undefined) m.base_version = req.base_version;

  // Behind changes that already wait, a new one waits its turn: the principal gets them in order.
  if (file.length > 0 || rejeu) {
    garderFile(avecMutation(file, m));
    montrer(appliquerSurTables(tables, m));
    await rejouerBrouillons();
    const toujours = file.some((e) => e.op_uuid === m.op_uuid);
    return toujours
      ? { ok: true, horsLigne: true, record: m.record, message: MSG_HORS_LIGNE }
      : { ok: true, record: m.record };
  }
  const issue = await envoyer(m);
  if (issue.genre === 'revoque') {
    const message = issue.erreur || 'Session révoquée ou expirée par le Propriétaire.';
    await terminerSession(message, true);
    return { ok: false, message: issue.erreur };
  }
  if (issue.genre === 'horsLigne') {
    publier({ connecte: false });
    garderFile(avecMutation(file, m));
    montrer(appliquerSurTables(tables, m));
    return { ok: true, horsLigne: true, record: m.record, message: MSG_HORS_LIGNE };
  }
  if (issue.genre === 'conflit' && m.type === 'upsert') {
    liens?.ajouterConflits([entree(m, issue.actuel)]);
    return {
      ok: false,
      conflit: true,
      message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
    };
  }
  if (issue.genre === 'accepte') {
    publier({ connecte: true });
    void rafraichirDonnees();
    return { ok: true, record: (issue.reponse?.record as Record<string, unknown>) ?? m.record };
  }
  return { ok: false, message: String(issue.reponse?.erreur || "Action refusée par l'appareil maître.") };
}

/** The user's choice on a change the principal refused as based on an older version. */
export async function resoudreConflitWifi(e: EntreeConflit, choix: ChoixConflit): Promise<void> {
  if (choix === 'local' && etat.jeton) {
    const garde: Mutation = {
      op_uuid: nouvelUuid(),
      type: 'upsert',
      table: e.table,
      record: e.local,
      cree_le: maintenantIso(),
    };
    const base = Number(e.distant.version_enregistrement);
    if (Number.isFinite(base)) garde.base_version = base;
    // Sent once; a failure is neither queued nor shown.
    await envoyerMutation(etat.jeton, garde as unknown as Reponse, true).catch(() => undefined);
  }
  garderFile(file.filter((m) => !(m.table === e.table && (m.record?.id ?? m.id) === e.id)));
  await rafraichirDonnees();
}

/** The banner's "Synchroniser": the queue when something waits, else a refresh. */
export const synchroniser = () => (file.length ? rejouerBrouillons() : rafraichirDonnees());

/**
 * Opens the session with a token the principal gave. `premier` is a snapshot already
 * read (when resuming at start-up); without it the data are pulled at once.
 */
export function ouvrirSessionEquipe(jeton: string, compte: Compte, l: LiensSessionEquipe, premier?: Reponse): void {
  liens = l;
  file = lireFile();
  definirSourceTables((t) => (tables[t] ?? []) as Fiche[]);
  publier({ jeton, compte, connecte: true });
  if (minuterie) clearInterval(minuterie);
  // Every 4 s: the queue when something waits, else a refresh.
  minuterie = setInterval(() => void synchroniser(), PERIODE_TICK);
  if (premier) prendreSnapshot(premier);
  else {
    etiquette = undefined;
    void rafraichirDonnees();
  }
  if (file.length) void rejouerBrouillons();
}

/**
 * At start-up on a team device: the token of this window, or a new one through the
 * reconnection record, then a first snapshot. Answers the open session's data, or the
 * message for the join screen.
 */
export async function reprendreSession(): Promise<{ jeton: string; reponse: Reponse } | { erreur: string }> {
  let jeton = lireJeton();
  if (!jeton) {
    const r = await reconnecter();
    if (r.ok && typeof r.token === 'string') jeton = r.token;
    else if (r.revoque) return { erreur: String(r.erreur || '') };
  }
  if (!jeton) return { erreur: '' };
  const s = await tirerSnapshot(jeton);
  if (s.reponse.ok && s.reponse.compte) {
    etiquette = s.etiquette;
    return { jeton: lireJeton() || jeton, reponse: s.reponse };
  }
  retirerJeton();
  return { erreur: String(s.reponse.erreur || '') };
}
