import { describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import {
  appliquerResultat,
  avancement,
  corriger,
  messageResultat,
  nombreReussis,
  referenceCertificat,
  type ProgresFormation,
} from './notation';
import { questionsEvaluation } from './questions';

const ventes = moduleParId('module1');
const questions = questionsEvaluation(ventes);
/** Answers with the first `justes` questions right and the others wrong. */
const reponses = (justes: number) => questions.map((q, i) => (i < justes ? q.bonne : (q.bonne + 1) % 3));

const LE_1ER = new Date(2026, 11, 1, 9, 0, 0, 1234);
const LE_5 = new Date(2026, 11, 5, 9, 0, 0, 9876);

describe('marking', () => {
  it.each([
    [5, 20, true],
    [4, 16, true],
    [3, 12, false],
    [0, 0, false],
  ])('%i right answers give %i/20 (passed: %s)', (justes, score, reussi) => {
    const c = corriger(questions, reponses(justes));
    expect(c).toEqual({ complete: true, bonnes: justes, score });
    expect(avancement(appliquerResultat(undefined, 'Awa', 'module1', c.score, LE_1ER))).toBe(
      reussi ? 'reussi' : 'a_reprendre',
    );
  });

  it('an unanswered question leaves the set incomplete, whatever the others', () => {
    const r = reponses(5);
    r[2] = undefined as unknown as number;
    expect(corriger(questions, r).complete).toBe(false);
    expect(corriger(questions, []).complete).toBe(false);
  });

  it('the message follows the attempt, not the best mark', () => {
    expect(messageResultat(ventes.nom, corriger(questions, reponses(4)))).toBe(
      'Évaluation réussie pour « Ventes et facturation » : 16/20 (4/5 bonnes réponses). Certificat et corrigé officiels débloqués !',
    );
    expect(messageResultat(ventes.nom, corriger(questions, reponses(3)))).toBe(
      'Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le sujet ou le guide et réessayez.',
    );
  });
});

describe('what an attempt leaves in the record', () => {
  const suite = (...tentatives: [number, Date][]) =>
    tentatives.reduce<ProgresFormation | undefined>(
      (p, [score, quand]) => appliquerResultat(p, 'Awa Mabiala', 'module1', score, quand),
      undefined,
    );

  it('a later failure never lowers a passing mark nor moves its dates', () => {
    const p = suite([16, LE_1ER], [8, LE_5]);
    expect(p).toEqual({
      id: 'Awa Mabiala::module1',
      apprenant_id: 'Awa Mabiala',
      module_id: 'module1',
      etat: 'reussi',
      note: 16,
      date_reussite: '01/12/2026',
      date_delivrance: '01/12/2026',
      reference: 'CERT-ORV-MODULE1-1234',
    });
  });

  it('the reference comes from the first attempt, even failed; the dates from the first pass', () => {
    const echec = suite([12, LE_1ER]);
    expect(echec).toMatchObject({ etat: 'en_cours', note: 12, reference: referenceCertificat('module1', 1234) });
    expect(echec).not.toHaveProperty('date_reussite');
    expect(echec).not.toHaveProperty('date_delivrance');
    const reussite = suite([12, LE_1ER], [20, LE_5]);
    expect(reussite).toMatchObject({
      etat: 'reussi',
      note: 20,
      date_reussite: '05/12/2026',
      date_delivrance: '05/12/2026',
      reference: 'CERT-ORV-MODULE1-1234',
    });
  });

  it('the reference takes the last four digits of the millisecond clock', () => {
    expect(referenceCertificat('module3', 1764000004821)).toBe('CERT-ORV-MODULE3-4821');
    expect(referenceCertificat('module3', 1764000000007)).toBe('CERT-ORV-MODULE3-0007');
  });

  it('counts the modules passed among those asked', () => {
    const progres = {
      module1: suite([16, LE_1ER]),
      module2: suite([12, LE_1ER]),
      module4: suite([14, LE_1ER]),
    };
    expect(nombreReussis(['module1', 'module2', 'module3', 'module4', 'module5'], progres)).toBe(2);
    expect(avancement(undefined)).toBe('a_commencer');
  });
});
