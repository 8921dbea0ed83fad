// The offline queue of a team device: changes that could not reach the principal wait
// here, shown at once in the lists, and are replayed in the order they were made.
import { ecrireLocalJson, lireLocalJson } from '../commun/stockage';
import { CLE_FILE } from './stockage';

export interface Mutation {
  op_uuid: string;
  type: 'upsert' | 'delete';
  table: string;
  record?: Record<string, unknown>;
  id?: string;
  base_version?: number;
  cree_le: string;
}

export type Tables = Record<string, Record<string, unknown>[]>;

/** A missing, unreadable or non-list value reads as empty. */
export function lireFile(): Mutation[] {
  const v = lireLocalJson<unknown>(CLE_FILE);
  return Array.isArray(v) ? (v.filter((m) => m && typeof m === 'object') as Mutation[]) : [];
}

export const ecrireFile = (file: readonly Mutation[]) => ecrireLocalJson(CLE_FILE, file);

/** A change joins the end; an earlier entry with the same operation id leaves. */
export const avecMutation = (file: readonly Mutation[], m: Mutation) => [
  ...file.filter((e) => e.op_uuid !== m.op_uuid),
  m,
];

/** Lays one change over the shown tables: an upsert replaces its record or comes first; a delete removes it. */
export function appliquerSurTables(tables: Tables, m: Mutation): Tables {
  const liste = tables[m.table] ?? [];
  if (m.type === 'upsert' && m.record) {
    const id = m.record.id;
    const i = liste.findIndex((f) => f.id === id);
    const suivante = i >= 0 ? liste.map((f, j) => (j === i ? m.record! : f)) : [m.record, ...liste];
    return { ...tables, [m.table]: suivante };
  }
  if (m.type === 'delete') return { ...tables, [m.table]: liste.filter((f) => f.id !== m.id) };
  return tables;
}

export const appliquerFile = (tables: Tables, file: readonly Mutation[]) => file.reduce(appliquerSurTables, tables);

export type IssueEnvoi =
  | { genre: 'accepte'; record?: Record<string, unknown> }
  /** Refused for good (role, a record the principal's check refuses): told, never sent again. */
  | { genre: 'refuse'; erreur?: string }
  | { genre: 'horsLigne' }
  /** The principal could not keep it (disk, pending list full): it waits here and goes again. */
  | { genre: 'nonGardee'; erreur: string }
  | { genre: 'revoque'; erreur: string }
  | { genre: 'conflit'; actuel: Record<string, unknown> };

export interface ResultatRejeu {
  /** The queue to keep. */
  file: Mutation[];
  /** Entries that met a newer version on the principal, in queue order. */
  conflits: { mutation: Mutation; actuel: Record<string, unknown> }[];
  /** Entries the principal refused for good, in queue order. */
  refus: { mutation: Mutation; erreur: string }[];
  /** What each entry sent got, by operation id. */
  issues: Map<string, IssueEnvoi>;
  horsLigne: boolean;
  /** The principal's message when it could not keep an entry (the replay stopped there). */
  nonGardee: string | null;
  revoque: string | null;
}

/**
 * Sends the queue as it stood when the replay began, in order. A network failure, or
 * a change the principal could not keep, stops it: that change and all after it stay.
 * A revocation stops it at once and keeps the queue as it was. Any other answer takes
 * the change out of the queue. `actuelle` gives the queue at the end: what was queued
 * meanwhile follows what stays.
 */
export async function rejouer(
  depart: readonly Mutation[],
  envoyer: (m: Mutation) => Promise<IssueEnvoi>,
  actuelle: () => readonly Mutation[],
): Promise<ResultatRejeu> {
  const conflits: ResultatRejeu['conflits'] = [];
  const refus: ResultatRejeu['refus'] = [];
  const issues = new Map<string, IssueEnvoi>();
  let restants: Mutation[] = [];
  let horsLigne = false;
  let nonGardee: string | null = null;
  let revoque: string | null = null;
  for (let i = 0; i < depart.length; i++) {
    const m = depart[i];
    const issue = await envoyer(m);
    issues.set(m.op_uuid, issue);
    if (issue.genre === 'revoque') {
      revoque = issue.erreur;
      restants = [...depart];
      break;
    }
    if (issue.genre === 'horsLigne' || issue.genre === 'nonGardee') {
      if (issue.genre === 'horsLigne') horsLigne = true;
      else nonGardee = issue.erreur;
      restants = depart.slice(i);
      break;
    }
    if (issue.genre === 'conflit' && m.record) conflits.push({ mutation: m, actuel: issue.actuel });
    else if (issue.genre === 'refuse' || issue.genre === 'conflit')
      refus.push({ mutation: m, erreur: messageRefus(issue) });
  }
  const ajoutees = actuelle().filter((m) => !depart.includes(m));
  let file = restants;
  for (const m of ajoutees) file = avecMutation(file, m);
  return { file, conflits, refus, issues, horsLigne, nonGardee, revoque };
}

export const MSG_REFUS = "Action refusée par l'appareil maître.";

/** The sentence a refusal is shown with. */
export const messageRefus = (issue: IssueEnvoi) => ('erreur' in issue && issue.erreur) || MSG_REFUS;
