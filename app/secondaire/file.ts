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
  | { genre: 'accepte' }
  | { genre: 'refuse' }
  | { genre: 'horsLigne' }
  | { genre: 'revoque'; erreur: string }
  | { genre: 'conflit'; actuel: Record<string, unknown> };

export interface ResultatRejeu {
  /** The queue to keep. */
  file: Mutation[];
  /** Entries that met a newer version on the principal, in queue order. */
  conflits: { mutation: Mutation; actuel: Record<string, unknown> }[];
  horsLigne: boolean;
  revoque: string | null;
}

/**
 * Sends the queue as it stood when the replay began, in order. A network failure
 * stops it: that change and all after it stay. A revocation stops it at once and
 * keeps the queue as it was. Any other answer takes the change out of the queue.
 * `actuelle` gives the queue at the end: what was queued meanwhile follows what stays.
 */
export async function rejouer(
  depart: readonly Mutation[],
  envoyer: (m: Mutation) => Promise<IssueEnvoi>,
  actuelle: () => readonly Mutation[],
): Promise<ResultatRejeu> {
  const conflits: ResultatRejeu['conflits'] = [];
  let restants: Mutation[] = [];
  let horsLigne = false;
  let revoque: string | null = null;
  for (let i = 0; i < depart.length; i++) {
    const issue = await envoyer(depart[i]);
    if (issue.genre === 'revoque') {
      revoque = issue.erreur;
      restants = [...depart];
      break;
    }
    if (issue.genre === 'horsLigne') {
      horsLigne = true;
      restants = depart.slice(i);
      break;
    }
    if (issue.genre === 'conflit' && depart[i].record) conflits.push({ mutation: depart[i], actuel: issue.actuel });
  }
  const ajoutees = actuelle().filter((m) => !depart.includes(m));
  let file = restants;
  for (const m of ajoutees) file = avecMutation(file, m);
  return { file, conflits, horsLigne, revoque };
}
