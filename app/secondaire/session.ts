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
import { deconnecter, envoyerMutation, reconnecter, tirerSnapshot, type ObjetJson } from './client';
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
} from './fileAttente';
import {
  arretRejeu,
  avisRefus,
  decisionEnvoi,
  decisionGarde,
  decisionRejeu,
  issueDeReponse,
  MSG_REVOCATION_REJEU,
  type Decision,
} from './regles';
import { lireJeton, retirerJeton } from './stockage';

export const PERIODE_TICK = 4000;

export interface EtatSessionEquipe {
  jeton: string | null;
  compte: Compte | null;
  connecte: boolean;
  rafraichissement: boolean;
  enAttente: number;
  /** A notice for the banner: queued changes the principal refused, a kept version not sent. */
  avis: string;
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

let etat: EtatSessionEquipe = {
  jeton: null,
  compte: null,
  connecte: false,
  rafraichissement: false,
  enAttente: 0,
  avis: '',
};
const ecouteurs = new Set<() => void>();
let liens: LiensSessionEquipe | null = null;
let tables: Tables = {};
/** The principal's tables as last received, before the queue is laid over them. */
let recues: Tables = {};
let file: Mutation[] = lireFile();
let etiquette: string | undefined;
let minuterie: ReturnType<typeof setInterval> | null = null;
let rejeu: Promise<void> | null = null;
/** Changes a module screen waits on, by operation id, with what their replay gave. */
const attendues = new Map<string, IssueEnvoi | undefined>();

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

/**
 * Keeps the queue. `relayer` when changes left it unapplied (refused, dropped for a
 * conflict): the lists then show the principal's data with what still waits, at once,
 * even when the next pull finds nothing new.
 */
function garderFile(suivante: Mutation[], relayer = false): void {
  file = suivante;
  ecrireFile(file);
  publier({});
  if (relayer) montrer(appliquerFile(recues, file));
}

/** The principal's data as shown here: the snapshot's tables with the queue laid over them. */
function prendreSnapshot(r: ObjetJson): void {
  if (r.compte && typeof r.compte === 'object') {
    liens?.surCompte(r.compte as Compte);
    publier({ compte: r.compte as Compte });
  }
  if ('structure' in r) liens?.surStructure(r.structure);
  const t = r.tables && typeof r.tables === 'object' ? (r.tables as Record<string, unknown>) : null;
  if (!t) return;
  const copies: Tables = {};
  for (const nom of TABLES_MODULES) copies[nom] = Array.isArray(t[nom]) ? (t[nom] as Fiche[]) : [];
  recues = copies;
  montrer(appliquerFile(copies, file));
}

/** Ends the session: the token goes, the tables shown go; the mode, the record and the queue stay. */
export async function terminerSession(message: string, revoque = false): Promise<void> {
  const jeton = etat.jeton;
  // The token leaves storage before anything else: a reload must not resume a revoked session.
  retirerJeton();
  if (minuterie) clearInterval(minuterie);
  minuterie = null;
  tables = {};
  recues = {};
  etiquette = undefined;
  definirSourceTables(null);
  publier({ jeton: null, compte: null, connecte: false, rafraichissement: false, avis: '' });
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

async function envoyer(m: Mutation, force = false): Promise<IssueEnvoi> {
  const jeton = etat.jeton;
  if (!jeton) return { genre: 'horsLigne' };
  const issue = issueDeReponse(await envoyerMutation(jeton, m as unknown as ObjetJson, force));
  if (issue.genre === 'revoque') retirerJeton();
  else {
    const courant = lireJeton();
    if (courant && courant !== jeton) publier({ jeton: courant });
  }
  return issue;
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
      // What a waiting screen is told: its change's own outcome, or why the replay stopped before it.
      const arret = arretRejeu(r);
      for (const op of attendues.keys()) {
        const issue = r.issues.get(op) ?? (r.file.some((m) => m.op_uuid === op) ? arret : undefined);
        if (issue) attendues.set(op, issue);
      }
      garderFile(r.file, r.refus.length > 0 || r.conflits.length > 0);
      if (r.revoque !== null) {
        await terminerSession(r.revoque || MSG_REVOCATION_REJEU, true);
        return;
      }
      if (r.horsLigne) publier({ connecte: false });
      // A refusal of a change no screen waits for is told in the banner, never dropped unseen.
      const avis = avisRefus(r.refus.filter((x) => !attendues.has(x.mutation.op_uuid)));
      if (avis) publier({ avis });
      if (r.conflits.length) liens?.ajouterConflits(r.conflits.map((c) => entree(c.mutation, c.actuel)));
      if (!r.horsLigne) await rafraichirDonnees();
    } finally {
      rejeu = null;
    }
  })();
  return rejeu;
}

/** Applies a decision's effects on the session; answers what the screen gets. */
async function appliquer(d: Decision, m: Mutation, dejaEnFile: boolean): Promise<ObjetJson> {
  if (d.fin !== undefined) {
    await terminerSession(d.fin, true);
    return { ...d.ecran };
  }
  if (d.connecte !== undefined) publier({ connecte: d.connecte });
  if (d.enFile && !dejaEnFile) {
    garderFile(avecMutation(file, m));
    montrer(appliquerSurTables(tables, m));
  }
  if (d.conflit && !dejaEnFile) liens?.ajouterConflits([entree(m, d.conflit)]);
  if (d.ecran.ok && !d.enFile && !dejaEnFile) void rafraichirDonnees();
  return { ...d.ecran };
}

/** Where the module screens' writes go on a team device. */
export async function envoyerModification(req: RequeteModule): Promise<ObjetJson> {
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

  // Behind changes that already wait, a new one waits its turn: the principal gets them in
  // order. The screen then hears what the replay that carried it got.
  if (file.length > 0 || rejeu) {
    garderFile(avecMutation(file, m));
    montrer(appliquerSurTables(tables, m));
    attendues.set(m.op_uuid, undefined);
    try {
      await rejouerBrouillons();
      const issue = attendues.get(m.op_uuid);
      const enFile = file.some((e) => e.op_uuid === m.op_uuid);
      return await appliquer(decisionRejeu(m, issue, enFile), m, true);
    } finally {
      attendues.delete(m.op_uuid);
    }
  }
  return appliquer(decisionEnvoi(await envoyer(m), m), m, false);
}

/**
 * The user's choice on a change the principal refused as based on an older version.
 * "Keep mine" sends the kept version, forced; when that send fails, the queued changes
 * to the record stay, the banner says so and the call throws, so that the dialog keeps
 * the entry open.
 */
export async function resoudreConflitWifi(e: EntreeConflit, choix: ChoixConflit): Promise<void> {
  if (choix === 'local') {
    const garde: Mutation = {
      op_uuid: nouvelUuid(),
      type: 'upsert',
      table: e.table,
      record: e.local,
      cree_le: maintenantIso(),
    };
    const base = Number(e.distant.version_enregistrement);
    if (Number.isFinite(base)) garde.base_version = base;
    const d = decisionGarde(etat.jeton ? await envoyer(garde, true) : { genre: 'horsLigne' });
    if (d.fin !== undefined) {
      await terminerSession(d.fin, true);
      throw new Error(d.fin);
    }
    if (!d.envoyee) {
      publier({ avis: d.message ?? '' });
      throw new Error(d.message);
    }
  }
  garderFile(
    file.filter((m) => !(m.table === e.table && (m.record?.id ?? m.id) === e.id)),
    true,
  );
  await rafraichirDonnees();
}

/** Clears the banner's notice. */
export const effacerAvis = () => publier({ avis: '' });

/** The banner's "Synchroniser": the queue when something waits, else a refresh. */
export const synchroniser = () => (file.length ? rejouerBrouillons() : rafraichirDonnees());

/**
 * Opens the session with a token the principal gave. `premier` is a snapshot already
 * read (when resuming at start-up); without it the data are pulled at once.
 */
export function ouvrirSessionEquipe(jeton: string, compte: Compte, l: LiensSessionEquipe, premier?: ObjetJson): void {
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
export async function reprendreSession(): Promise<{ jeton: string; reponse: ObjetJson } | { erreur: string }> {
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
