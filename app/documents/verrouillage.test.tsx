// @vitest-environment jsdom
// Nothing the viewer shows may stay on top of the lock screen.
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { moduleParId } from '../donnees/catalogue';
import { STRUCTURE_DEFAUT } from '../donnees/identite';
import { construireDocument } from './modele';
import { ouvrirRapportSynthese } from './rapportSynthese';
import { EVENEMENT_VERROUILLAGE, fermerApercu, ouvrirApercu } from './visionneuse';

beforeAll(() => {
  HTMLDialogElement.prototype.showModal ??= function (this: HTMLDialogElement) {
    this.setAttribute('open', '');
  };
  HTMLDialogElement.prototype.close ??= function (this: HTMLDialogElement) {
    this.removeAttribute('open');
  };
});
afterEach(() => {
  fermerApercu();
  cleanup();
});

// The shell on lock: every declared closer once, then the window event.
function coquille() {
  let fermeurs: Record<string, () => void> = {};
  return {
    signalerSurcouche: (g: 'apercu', f?: () => void) => {
      fermeurs[g] = f ?? (() => {});
      return () => {
        delete fermeurs[g];
      };
    },
    verrouiller: () => {
      for (const f of Object.values(fermeurs)) f();
      fermeurs = {};
      window.dispatchEvent(new Event(EVENEMENT_VERROUILLAGE));
    },
  };
}

const attendre = () =>
  act(async () => {
    await new Promise((ok) => setTimeout(ok, 20));
  });

describe('viewer and lock', () => {
  it('closes the whole viewer on lock, even with its "⋯" menu open', async () => {
    const c = coquille();
    const doc = construireDocument(
      [{ id: 'v1', client_nom: 'Awa Secret' }],
      'Journal',
      'landscape',
      'liste',
      moduleParId('module1'),
      'FCFA',
      STRUCTURE_DEFAUT,
    );
    act(() => {
      ouvrirApercu({ typeDocument: 'liste', construire: () => doc, nomFichierPdf: () => 'x.pdf', coquille: c });
    });
    await attendre();
    fireEvent.click(screen.getByLabelText('Autres options PDF'));
    act(() => c.verrouiller());
    await attendre();
    expect(document.querySelector('dialog')).toBeNull();
    expect(document.body.textContent).not.toContain('Awa Secret');
  });

  it('does not open the synthesis report when the session locked while its records were read', async () => {
    const c = coquille();
    let liberer!: () => void;
    const lecture = new Promise<void>((ok) => {
      liberer = ok;
    });
    const ouverture = ouvrirRapportSynthese(
      { identite: STRUCTURE_DEFAUT, modeSecondaire: false, signalerSurcouche: c.signalerSurcouche },
      async () => {
        await lecture;
        return { module1: [{ id: 'a', client_nom: 'X', montant_total: 5000 }] };
      },
    );
    c.verrouiller();
    liberer();
    await act(async () => {
      await ouverture;
    });
    await attendre();
    expect(document.querySelector('dialog')).toBeNull();
  });
});
