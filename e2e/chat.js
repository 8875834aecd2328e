// Opens a first conversation through the sidebar's "新建" and answers its chat input once it is enabled.
import { By } from 'selenium-webdriver';

export async function startNewChat(p) {
  const newChat = await p.waitFor(By.xpath("//button[contains(., '新建')]"));
  await p.driver.executeScript('arguments[0].click();', newChat);
  await p.waitFor(By.xpath("//*[@data-testid='chat-item'][contains(., '新对话 1')]"));
  const input = await p.driver.findElement(By.css('textarea'));
  await p.driver.wait(() => input.isEnabled(), 5000);
  return input;
}
