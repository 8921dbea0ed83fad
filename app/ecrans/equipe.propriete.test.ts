// @vitest-environment jsdom
// The principal and two phones under random work: creations, edits, deletions, owner
// saves from forms opened long ago, pages closed between a pull and its storing, phones
// going offline, every conflict settled at random. The principal runs its real apply
// path and pull cycle; the phones their real offline queue; the team server is a small
// model of the host with the shared version rule. At the end nothing answered 200 or
// shown as saved is lost unless it was shown as a conflict, the copies agree after one
// cycle, and the journal verifies.
import { afterEach, describe, expect, it } from 'vitest';
import { nouvelUuid } from '../commun/aleatoire';
import type { EntreeConflit } from '../donnees/conflits';
import { lireTable } from '../donnees/fiches';
import { fusionnerIdentite } from '../donnees/identite';
import { lireJournal, verifierJournal } from '../donnees/journal';
import { baseNeuve } from '../donnees/test-outils';
import { versionApresMutation } from '../donnees/versionMutation';
import { creerEquipe, type Equipe } from '../equipe/equipe';
import { lireEtat, lireTirage, type MutationWifi } from '../equipe/serveurWifi';
import { enregistrer, supprimer } from '../modules/canal';
import { avecMutation, rejouer, type IssueEnvoi, type Mutation } from '../secondaire/fileAttente';
import { resoudreConflitPaquet } from '../synchro/resolution';

const T = 'ventes_factures';
const GRAINES = Array.from({ length: 30 }, (_, i) => 7 + i * 7919);
const PAS = 45;

function aleatoire(graine: number) {
  let a = graine >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

type Rec = Record<string, unknown>;

/** The team server as the page and the phones meet it: its copy, pending changes kept until confirmed, the version rule. */
class Serveur {
  copie = new Map<string, Rec>();
  attente: MutationWifi[] = [];
  seq = 0;
  appliquees = new Set<string>();

  private appliquer(m: MutationWifi): void {
    if (m.type === 'delete') this.copie.delete(String(m.id));
    else this.copie.set(String((m.record as Rec).id), m.record as Rec);
  }

  recevoir(m: Mutation, force: boolean, utilisateur: string): IssueEnvoi & { version?: number } {
    if (this.appliquees.has(m.op_uuid)) return { genre: 'accepte' };
    if (m.type === 'delete') {
      const pendante: MutationWifi = {
        seq: ++this.seq,
        type: 'delete',
        table: m.table,
        id: m.id,
        op_uuid: m.op_uuid,
        utilisateur,
      };
      this.appliquer(pendante);
      this.attente.push(pendante);
      this.appliquees.add(m.op_uuid);
      return { genre: 'accepte' };
    }
    const record = m.record!;
    const stockee = this.copie.get(String(record.id));
    const r = versionApresMutation(stockee, m.base_version, force);
    if (r.conflit) return { genre: 'conflit', actuel: stockee! };
    const tamponne = { ...record, version_enregistrement: r.version, op_uuid: m.op_uuid, est_formation: false };
    const pendante: MutationWifi = {
      seq: ++this.seq,
      type: 'upsert',
      table: m.table,
      record: tamponne,
      op_uuid: m.op_uuid,
      utilisateur,
      ...(m.base_version !== undefined ? { base_version: m.base_version } : {}),
      ...(force ? { force: true } : {}),
    };
    this.appliquer(pendante);
    this.attente.push(pendante);
    this.appliquees.add(m.op_uuid);
    return { genre: 'accepte', record: tamponne, version: r.version };
  }

  tirer = async () => lireTirage({ mutations: this.attente, lot: this.seq });
  confirmer = async (lot: number) => {
    this.attente = this.attente.filter((m) => Number(m.seq) > lot);
  };
  /** A pushed snapshot replaces the copy; changes not yet confirmed are laid over it again. */
  majSnapshot = async (texte: string) => {
    const tables = JSON.parse(texte).tables as Record<string, Rec[]>;
    this.copie = new Map(tables[T].map((f) => [String(f.id), f]));
    for (const m of this.attente) this.appliquer(m);
  };
}

interface Telephone {
  nom: string;
  tables: Rec[];
  file: Mutation[];
  enLigne: boolean;
}

describe('principal and two phones under random work', () => {
  let equipe: Equipe | null = null;
  afterEach(() => equipe?.debrancher());

  it.each(GRAINES)('seed %i', async (graine) => {
    await baseNeuve();
    const hasard = aleatoire(graine);
    const choisir = <X>(l: readonly X[]): X | undefined => (l.length ? l[Math.floor(hasard() * l.length)] : undefined);
    const serveur = new Serveur();
    const conflitsPrincipal: EntreeConflit[] = [];
    const nouvelleEquipe = async () => {
      equipe?.debrancher();
      equipe = creerEquipe({
        serveur: {
          ...serveur,
          tirer: serveur.tirer,
          confirmer: serveur.confirmer,
          majSnapshot: serveur.majSnapshot,
          etat: async () => lireEtat({ actif: true }),
        },
        repeter: () => () => {},
        hote: () => true,
      });
      await equipe.brancher({
        recompter: async () => {},
        rechargerComptes: async () => {},
        identite: () => fusionnerIdentite(null),
        ajouterConflits: (e) => void conflitsPrincipal.push(...e),
      });
      await equipe.tirerMutations();
    };
    await nouvelleEquipe();
    const cycle = () => equipe!.tirerMutations();

    const telephones: Telephone[] = ['tel1', 'tel2'].map((nom) => ({ nom, tables: [], file: [], enLigne: true }));
    // Each change a phone was told was accepted (answered 200, or kept offline), and each shown as a conflict.
    const acceptees: { op: string; id: string; utilisateur: string; type: 'upsert' | 'delete' }[] = [];
    const conflitsTelephone = new Set<string>();
    const formulaires: { id: string; base: number }[] = [];

    const rafraichir = (t: Telephone) => {
      if (!t.enLigne) return;
      t.tables = [...serveur.copie.values()];
      for (const m of t.file) {
        if (m.type === 'upsert') t.tables = [m.record!, ...t.tables.filter((f) => f.id !== m.record!.id)];
        else t.tables = t.tables.filter((f) => f.id !== m.id);
      }
    };
    const envoyer = (t: Telephone, m: Mutation, force = false): IssueEnvoi => {
      if (!t.enLigne) return { genre: 'horsLigne' };
      const issue = serveur.recevoir(m, force, t.nom);
      if (issue.genre === 'accepte')
        acceptees.push({ op: m.op_uuid, id: String(m.record?.id ?? m.id), utilisateur: t.nom, type: m.type });
      return issue;
    };
    /** The phone's user settles a conflict: keep theirs (forced) or take the principal's. */
    const regler = (t: Telephone, m: Mutation, actuel: Rec) => {
      conflitsTelephone.add(m.op_uuid);
      const id = m.record!.id;
      t.file = t.file.filter((e) => e.record?.id !== id && e.id !== id);
      if (hasard() < 0.5) {
        const force: Mutation = {
          op_uuid: nouvelUuid(),
          type: 'upsert',
          table: T,
          record: { ...m.record },
          base_version: Number(actuel.version_enregistrement) || 1,
          cree_le: '',
        };
        envoyer(t, force, true);
      }
      rafraichir(t);
    };
    const changer = async (t: Telephone, m: Mutation) => {
      if (t.file.length || !t.enLigne) {
        t.file = avecMutation(t.file, m);
        acceptees.push({ op: m.op_uuid, id: String(m.record?.id ?? m.id), utilisateur: t.nom, type: m.type });
        rafraichir(t);
        return;
      }
      const issue = envoyer(t, m);
      if (issue.genre === 'conflit') regler(t, m, issue.actuel);
      rafraichir(t);
    };
    const rejouerFile = async (t: Telephone) => {
      if (!t.enLigne || !t.file.length) return;
      const r = await rejouer(
        t.file,
        async (m) => {
          const issue = serveur.recevoir(m, false, t.nom);
          return issue;
        },
        () => t.file,
      );
      t.file = r.file;
      for (const c of r.conflits) regler(t, c.mutation, c.actuel);
      rafraichir(t);
    };

    for (let pas = 0; pas < PAS; pas++) {
      const t = choisir(telephones)!;
      const x = hasard();
      if (x < 0.15) {
        const id = nouvelUuid();
        await changer(t, {
          op_uuid: nouvelUuid(),
          type: 'upsert',
          table: T,
          record: { id, numero: `T-${pas}`, quantite: 1, prix_unitaire: 10 },
          cree_le: '',
        });
      } else if (x < 0.35) {
        const f = choisir(t.tables);
        if (f) {
          await changer(t, {
            op_uuid: nouvelUuid(),
            type: 'upsert',
            table: T,
            record: { ...f, quantite: Math.floor(hasard() * 9) + 1, note: `${t.nom}-${pas}` },
            base_version: Number(f.version_enregistrement) || 1,
            cree_le: '',
          });
        }
      } else if (x < 0.42) {
        const f = choisir(t.tables);
        if (f) await changer(t, { op_uuid: nouvelUuid(), type: 'delete', table: T, id: String(f.id), cree_le: '' });
      } else if (x < 0.5) {
        t.enLigne = !t.enLigne;
        if (t.enLigne) await rejouerFile(t);
      } else if (x < 0.58) {
        // The owner creates, or opens a form now and saves it later.
        const stockees = await lireTable(T);
        const f = choisir(stockees);
        if (f && hasard() < 0.7) formulaires.push({ id: f.id, base: Number(f.version_enregistrement) || 1 });
        else
          await enregistrer(
            { table: T, utilisateur: 'proprietaire', formation: false, secondaire: false },
            { numero: `P-${pas}`, quantite: 2, prix_unitaire: 5 },
            null,
          );
      } else if (x < 0.66) {
        const form = formulaires.shift();
        if (form) {
          const r = await enregistrer(
            { table: T, utilisateur: 'proprietaire', formation: false, secondaire: false },
            { id: form.id, note: `bureau-${pas}`, quantite: 3 },
            form.base,
          );
          if (r.entreeConflit) conflitsPrincipal.push(r.entreeConflit);
        }
      } else if (x < 0.7) {
        const f = choisir(await lireTable(T));
        if (f) await supprimer({ table: T, utilisateur: 'proprietaire', formation: false, secondaire: false }, [f.id]);
      } else if (x < 0.76) {
        // The page dies after the server handed a batch over, before storing it; it comes back.
        await serveur.tirer();
        await nouvelleEquipe();
      } else if (x < 0.82) {
        const c = conflitsPrincipal.shift();
        if (c) await resoudreConflitPaquet(c, hasard() < 0.5 ? 'local' : 'distant', 'proprietaire');
      } else if (x < 0.92) {
        await cycle();
      } else {
        await rejouerFile(t);
        rafraichir(t);
      }
    }

    // Everyone back on the network: queues drain, the owner settles what waits, one cycle.
    for (const t of telephones) {
      t.enLigne = true;
      await rejouerFile(t);
    }
    await cycle();
    while (conflitsPrincipal.length)
      await resoudreConflitPaquet(conflitsPrincipal.shift()!, hasard() < 0.5 ? 'local' : 'distant', 'proprietaire');
    await cycle();
    for (const t of telephones) rafraichir(t);

    expect(serveur.attente).toEqual([]);
    const journal = await lireJournal();
    // Every change accepted for a phone reached the principal's store or was shown as a conflict there or on the phone.
    const traces = new Set(journal.map((e) => `${e.utilisateur}|${e.cible}|${e.action}`));
    const suppressions = journal.filter((e) => e.action === 'SUPPRESSION_GROUPEE');
    for (const a of acceptees) {
      if (conflitsTelephone.has(a.op)) continue;
      if (a.type === 'delete') {
        expect(suppressions.some((e) => e.utilisateur === a.utilisateur)).toBe(true);
        continue;
      }
      const cible = `${T}:${a.id}`;
      const vu = ['CREATION', 'MODIFICATION', 'CONFLIT_EQUIPE'].some((act) =>
        traces.has(`${a.utilisateur}|${cible}|${act}`),
      );
      expect(vu, `${a.utilisateur} ${a.op} ${cible}`).toBe(true);
    }
    // After one cycle the server's copy (what every phone reads) is the principal's store.
    const principal = (await lireTable(T)).map((f) => JSON.stringify(f)).sort();
    expect([...serveur.copie.values()].map((f) => JSON.stringify(f)).sort()).toEqual(principal);
    for (const t of telephones) expect(t.tables.map((f) => JSON.stringify(f)).sort()).toEqual(principal);
    expect((await verifierJournal()).intact).toBe(true);
  });
});
