// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ContexteCoquille } from '../../coquille/contexte';
import { coquilleFactice } from '../../coquille/test-outils';
import { lireTout } from '../../donnees/base';
import { fusionnerIdentite, lireIdentite, type Structure } from '../../donnees/identite';
import { lireJournal } from '../../donnees/journal';
import { baseNeuve } from '../../donnees/test-outils';
import { orientationMemorisee } from '../../documents/orientation';
import { EcranParametres } from './EcranParametres';

beforeEach(async () => {
  await baseNeuve();
  localStorage.clear();
});
afterEach(cleanup);

/** The screen in a shell that keeps the identity it is given, as the real shell does. */
function Montage({ depart }: { depart: Structure }) {
  const [identite, definirIdentite] = useState(depart);
  return (
    <ContexteCoquille.Provider value={coquilleFactice({ identite, definirIdentite, utilisateur: 'awa' })}>
      <EcranParametres />
    </ContexteCoquille.Provider>
  );
}

const message = () => document.querySelector('.p-message > span')?.textContent;

describe('settings screen', () => {
  it('stores each orientation row and its reset, with their messages', () => {
    render(<Montage depart={fusionnerIdentite(null)} />);
    const groupe = screen.getByRole('radiogroup', { name: 'Orientation : Fiches individuelles' });
    fireEvent.click(groupe.querySelector('[role="radio"]:last-child')!);
    expect(orientationMemorisee('fiche')).toBe('landscape');
    expect(message()).toBe('Orientation des fiches individuelles enregistrée : Paysage.');
    const vierges = screen.getByRole('radiogroup', { name: 'Orientation : Fiches vierges terrain (PDF)' });
    fireEvent.click(vierges.querySelector('[role="radio"]')!);
    expect(message()).toBe('Orientation des fiches vierges enregistrée : Portrait.');
    fireEvent.click(screen.getByRole('button', { name: 'Rétablir les recommandations (Portrait / Paysage)' }));
    expect([orientationMemorisee('fiche'), orientationMemorisee('vierge')]).toEqual(['portrait', 'landscape']);
    expect(groupe.querySelector('[aria-checked="true"]')?.textContent).toBe('Portrait');
    fireEvent.click(screen.getByRole('button', { name: 'Fermer le message' }));
    expect(message()).toBeUndefined();
  });

  it('"Retour au manuscrit" turns signature and stamp off, keeps the images, and journals the save', async () => {
    const depart = {
      ...fusionnerIdentite(null),
      signatureDataUrl: 'data:image/png;base64,AA==',
      cachetDataUrl: 'data:image/png;base64,AQ==',
      apposerSignature: true,
      apposerCachet: true,
      afficherLogo: true,
    };
    render(<Montage depart={depart} />);
    fireEvent.click(screen.getByRole('button', { name: 'Retour au manuscrit' }));
    await waitFor(() =>
      expect(message()).toBe(
        'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.',
      ),
    );
    const s = await lireIdentite();
    expect([s.apposerSignature, s.apposerCachet, s.afficherLogo, s.signatureDataUrl]).toEqual([
      false,
      false,
      true,
      'data:image/png;base64,AA==',
    ]);
    expect(((await screen.findByLabelText('Apposer ma signature')) as HTMLInputElement).checked).toBe(false);
    const [entree] = await lireJournal();
    expect([entree.utilisateur, entree.action, entree.cible]).toEqual(['awa', 'MAJ_PARAMETRES', 'structure']);
  });

  it('an unreadable image saves nothing and says so', async () => {
    render(<Montage depart={fusionnerIdentite(null)} />);
    const saisie = document.querySelector('input[data-visuel="logoDataUrl"]') as HTMLInputElement;
    const illisible = new File(['x'], 'logo.png', { type: 'image/png' });
    // A reader that fails, as with a file removed between the choice and the reading.
    const Lecteur = globalThis.FileReader;
    globalThis.FileReader = class extends Lecteur {
      readAsDataURL() {
        setTimeout(() => this.onerror?.(new ProgressEvent('error') as ProgressEvent<FileReader>), 0);
      }
    } as typeof FileReader;
    try {
      await act(async () => {
        fireEvent.change(saisie, { target: { files: [illisible] } });
      });
      await waitFor(() => expect(message()).toBe('Impossible de charger ce fichier image.'));
    } finally {
      globalThis.FileReader = Lecteur;
    }
    expect(await lireTout('parametres')).toEqual([]);
    expect(saisie.value).toBe('');
  });

  it('samples: generated then erased with their counts, real records kept', async () => {
    render(<Montage depart={fusionnerIdentite(null)} />);
    fireEvent.click(screen.getByRole('button', { name: 'Générer des exemples' }));
    await waitFor(() => expect(message()).toMatch(/^\d+ exemples créés\.$/));
    const crees = Number(message()!.split(' ')[0]);
    expect(crees).toBeGreaterThan(0);
    fireEvent.click(screen.getByRole('button', { name: 'Effacer les exemples' }));
    await waitFor(() => expect(message()).toBe(`${crees} exemples supprimés (vos fiches réelles sont préservées).`));
  });
});
